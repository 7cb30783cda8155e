// The C entry beyond the conformance suite's cases: every environment that
// loads the library gets the functions, the functions of one work on its own
// clips, and the filters take the kernel forms that the host's CPU flags
// allow.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kernels/instruction_set.h"
#include "tests/c_host/c_entry_support.h"
#include "tests/c_host/executed_encodings.h"

namespace quorvant::test::c_host {
namespace {

TEST_F(CEntryTest, EveryEnvironmentThatLoadsTheLibraryRegistersTheFunctions) {
  Host other(plugin);
  ASSERT_NE(other.description(), nullptr);
  EXPECT_EQ(other.description(), description);
  ASSERT_EQ(other.registrationCount(), host.registrationCount());
  for (int i = 0; i < host.registrationCount(); ++i) {
    EXPECT_STREQ(other.registration(i).name, host.registration(i).name);
  }
  const SourcePattern pattern = pattern8(3, LumaPattern::hashed);
  for (Host* each : {&host, &other}) {
    const ClipValue source =
        each->sourceClip(videoInfo(128, 2, 1), pattern, FrameSharing::writable);
    const CallResult result = call(*each, "Sign", {source});
    ASSERT_TRUE(result.clip) << result.error;
    const CapturedFrame frame = captureFrame(*each, result.clip, 0);
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_EQ(frame.bytes.y.at(127, 1), sourceByte(pattern, kPlaneY, 0, 127, 1) ^ 0x80);
  }
  const HostCounts counts = other.counts();
  EXPECT_EQ(counts.clips + counts.frames + counts.deadEnvironmentUses, 0);
}

// AviSynth+'s flags on x86 as it reports them on a processor with the fast
// AVX-512 group, and as a script's SetMaxCPU leaves them.
constexpr int kBelowAvx2 = 0x1FFF;  // every flag below AVX2's, SSE2 among them
constexpr int kUpToAvx2 = kBelowAvx2 | AVS_CPU_AVX2;
constexpr int kAvx512Features = AVS_CPU_AVX512F | AVS_CPU_AVX512BW | AVS_CPU_AVX512VL;
constexpr int kEveryFlag = kUpToAvx2 | kAvx512Features | AVS_CPU_AVX512_BASE | AVS_CPU_AVX512_FAST;

struct HostFlagsCase {
  const char* name;
  int flags;
  InstructionSet form;  // that the filters must take
};

void PrintTo(const HostFlagsCase& c, std::ostream* out) { *out << c.name; }

class CEntryForms : public CEntryTest, public ::testing::WithParamInterface<HostFlagsCase> {};

// Each filter takes the widest form its host's flags allow, told apart by
// the instructions the library runs for a frame: AVX-512 (EVEX) only under
// the fast AVX-512 group, AVX2 (VEX, no EVEX) under the AVX2 flag, neither
// below it. Every function shares one choice; Sign stands for them, at 8
// and 16 bits.
TEST_P(CEntryForms, TakeTheWidestFormTheHostsFlagsAllow) {
#if !QUORVANT_HAS_EXECUTED_ENCODINGS
  GTEST_SKIP() << "the instructions run are read on x86-64 Linux only";
#else
  const HostFlagsCase& c = GetParam();
  if (!processorHas(detectProcessorFeatures(), c.form)) {
    GTEST_SKIP() << "this processor lacks " << instructionSetName(c.form);
  }
  void* library = dlopen(QUORVANT_PLUGIN_PATH, RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  const void* entry = dlsym(library, "avisynth_c_plugin_init");
  ASSERT_NE(entry, nullptr);
  host.setCpuFlags(c.flags);
  for (const char* format : {"YV12", "YUV420P16"}) {
    SCOPED_TRACE(format);
    // A shared source keeps its frame: the stepped request makes no source frame.
    const PixelFormat& pixelFormat = *pixelFormatNamed(format);
    const SourcePattern pattern = {7, LumaPattern::hashed, 0, pixelFormat.bits,
                                   SampleRange::withinDepth};
    const ClipValue source = host.sourceClip(videoInfo(256, 4, 1, unsigned(pixelFormat.pixelType)),
                                             pattern, FrameSharing::shared);
    const CallResult result = call(host, "Sign", {source});
    ASSERT_TRUE(result.clip) << result.error;
    ASSERT_TRUE(captureFrame(host, result.clip, 0).ok);
    CapturedFrame frame;
    const ExecutedEncodings seen =
        encodingsExecuted(entry, [&] { frame = captureFrame(host, result.clip, 0); });
    ASSERT_TRUE(frame.ok) << frame.error;
    EXPECT_EQ(frame.bytes.y.at(255, 3), sourceByte(pattern, kPlaneY, 0, 255, 3) ^ 0x80);
    EXPECT_GT(seen.instructions, 0);
    const bool avx512 = c.form == InstructionSet::avx512;
    const bool avx2 = c.form == InstructionSet::avx2;
    EXPECT_EQ(seen.evex > 0, avx512) << seen.evex << " EVEX instructions";
    EXPECT_EQ(seen.vex > 0, avx512 || avx2) << seen.vex << " VEX instructions";
  }
  dlclose(library);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    UnderHostFlags, CEntryForms,
    ::testing::Values(HostFlagsCase{"FastAvx512Group", kEveryFlag, InstructionSet::avx512},
                      HostFlagsCase{"SetMaxCpuAvx512Base",
                                    kUpToAvx2 | kAvx512Features | AVS_CPU_AVX512_BASE,
                                    InstructionSet::avx2},
                      HostFlagsCase{"Avx512WithoutTheFastGroup", kUpToAvx2 | kAvx512Features,
                                    InstructionSet::avx2},
                      HostFlagsCase{"SetMaxCpuAvx2", kUpToAvx2, InstructionSet::avx2},
                      HostFlagsCase{"SetMaxCpuSse42", kBelowAvx2, InstructionSet::sse2}),
    [](const ::testing::TestParamInfo<HostFlagsCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quorvant::test::c_host
