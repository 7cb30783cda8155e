// VapourSynth finds plugins by itself in the plugins folder beside its core,
// searched recursively; that is where the wheel installs the library. Set
// QUORVANT_VAPOURSYNTH_CORE to a core folder (site-packages/vapoursynth of
// an environment the wheel was installed into) to check that installation;
// without it, the library under test is put in a folder laid out the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/vapoursynth/vapoursynth_test_support.h"

namespace quorvant::test {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
constexpr char kExtension[] = ".dll";
#else
constexpr char kExtension[] = ".so";
#endif

// A folder removed at the end of the test.
struct ScratchFolder {
  ScratchFolder() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() / (std::string("quorvant-") + test->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~ScratchFolder() { fs::remove_all(path); }
  fs::path path;
};

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "not a library";
}

TEST(VapourSynthAutoload, FindsEveryLibraryUnderThePluginsFolderAndNothingElse) {
  ScratchFolder core;
  const std::string library = kExtension;
  touch(core.path / "plugins" / ("a" + library));
  touch(core.path / "plugins" / "deep" / "er" / ("b" + library));
  touch(core.path / "plugins" / "readme.txt");
  touch(core.path / "plugins" / ("c" + library + ".txt"));
  touch(core.path / ("beside_plugins" + library));
  fs::create_directories(core.path / "plugins" / ("folder" + library));
  const std::vector<std::string> expected = {
      (core.path / "plugins" / ("a" + library)).string(),
      (core.path / "plugins" / "deep" / "er" / ("b" + library)).string()};
  EXPECT_EQ(autoloadedLibraries(core.path.string()), expected);
  EXPECT_TRUE(autoloadedLibraries((core.path / "none").string()).empty());
}

// The installed library is the only one the core finds, and it runs there.
TEST(VapourSynthAutoload, TheInstalledLibraryIsFoundAndRuns) {
  ScratchFolder scratch;
  std::string coreFolder;
  if (const char* installed = std::getenv("QUORVANT_VAPOURSYNTH_CORE")) {
    coreFolder = installed;
  } else {
    coreFolder = scratch.path.string();
    const fs::path library = pluginPath();
    fs::create_directories(scratch.path / "plugins" / "quorvant");
    fs::copy_file(library, scratch.path / "plugins" / "quorvant" / library.filename());
  }
  const std::vector<std::string> found = autoloadedLibraries(coreFolder);
  ASSERT_EQ(found.size(), 1u) << "in " << coreFolder;

  VapourSynthHost host;
  ASSERT_EQ(host.loadPlugin(found[0]), "");
  EXPECT_EQ(host.configuration().pluginNamespace, "quorvant");
  VSNode* clip =
      host.sourceClip({gray8(), 256, 2, 1, [](int, int, int x, int) { return uint8_t(x); }});
  VapourSynthHost::CallResult signed_ = host.call("Sign", Arguments().clip("clip", clip));
  ASSERT_EQ(signed_.error, "");
  std::string error;
  const VSFrame* frame = host.getFrame(0, signed_.clip, &error);
  ASSERT_NE(frame, nullptr) << error;
  const uint8_t* row = host.api()->getReadPtr(frame, 0);
  for (int x = 0; x < 256; ++x) ASSERT_EQ(row[x], uint8_t(x ^ 0x80)) << "at " << x;
  host.api()->freeFrame(frame);
  host.api()->freeNode(signed_.clip);
  host.api()->freeNode(clip);
}

}  // namespace
}  // namespace quorvant::test
