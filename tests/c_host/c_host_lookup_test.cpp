// Finding the host's functions in a program that linked the host library:
// through the library that holds the caller's address, and through the
// global scope when the address tells nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include "conformance/avisynth_c/test_host.h"
#include "hosts/avisynth_c/host_lookup.h"

namespace quorvant::test::c_host {
namespace {

void expectTheTestHostsFunctions(const AvsCFunctions& functions) {
#define QUORVANT_EXPECT_FOUND(name, result, params) \
  EXPECT_EQ(reinterpret_cast<void*>(functions.name), dlsym(RTLD_DEFAULT, "avs_" #name)) << #name;
  QUORVANT_AVS_C_FUNCTIONS(QUORVANT_EXPECT_FOUND)
  QUORVANT_AVS_C_OPTIONAL_FUNCTIONS(QUORVANT_EXPECT_FOUND)
#undef QUORVANT_EXPECT_FOUND
}

TEST(CHostLookup, FindsEveryFunctionWhereverTheAddressLies) {
  struct Case {
    const char* where;
    const void* address;
  };
  const Case cases[] = {
      {"in the host library", reinterpret_cast<const void*>(&avsc::Host::offersPropertyFrames)},
      {"in a library without the functions", reinterpret_cast<const void*>(&strlen)},
      {"nowhere", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    AvsCFunctions functions = {};
    ASSERT_TRUE(findAvsCFunctions(c.address, functions));
    expectTheTestHostsFunctions(functions);
  }
}

}  // namespace
}  // namespace quorvant::test::c_host
