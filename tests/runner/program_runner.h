// Runs the built `quorvant` program (or any command) as a user would, and
// gives back its exit status and what it printed; temporary folders and
// small Y4M builders for the runner's tests.
#ifndef QUORVANT_TESTS_RUNNER_PROGRAM_RUNNER_H
#define QUORVANT_TESTS_RUNNER_PROGRAM_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvant::test {

struct ProgramResult {
  int status = -1;  // the exit status; -1 when killed by a signal
  int signal = 0;   // the signal that killed it, if one did
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `arguments` (the first is the program) with `input` on standard input.
ProgramResult runCommand(const std::vector<std::string>& arguments, const std::string& input = "");

// Runs the built runner with these arguments.
ProgramResult runQuorvant(const std::vector<std::string>& arguments, const std::string& input = "");

// Runs the built runner with a terminal as its standard input, output and
// error; answers everything the terminal showed (in `out`).
ProgramResult runQuorvantInTerminal(const std::vector<std::string>& arguments);

// The path of the built runner.
std::string quorvantPath();

// Exactly one line on standard error that starts with "quorvant: " and
// contains `expected`.
void expectOneLineError(const ProgramResult& result, const std::string& expected);

// The frame pool's figures that --pool-stats prints on standard error.
struct PoolStats {
  size_t frames = 0, framesInUse = 0, buffers = 0, buffersInUse = 0;
  long peakKiB = 0;
};
// Reads them from `err`; fails the current test when the line is missing
// or does not parse.
PoolStats poolStatsOf(const std::string& err);

// A program started with pipes for its standard input, output and error,
// driven step by step: input written and held open, output awaited with a
// deadline, signals sent. Whatever it prints is collected meanwhile.
class RunningProgram {
 public:
  // `arguments`: the program and its arguments; run in `folder` when given.
  explicit RunningProgram(const std::vector<std::string>& arguments,
                          const std::string& folder = "");
  // Kills and reaps a program still running.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Writes all of `bytes` to its standard input (false when it closed it).
  bool write(const std::string& bytes);
  void closeInput();
  // Waits until standard output holds `bytes` bytes, the output ends or
  // `seconds` pass; answers what standard output holds.
  const std::string& awaitOutput(size_t bytes, double seconds);
  // Whether it is still running after `seconds`.
  bool stillRunningAfter(double seconds);
  void signal(int number);
  // Closes its input, collects its output to the end and waits for it.
  ProgramResult finish();

 private:
  // Moves what is ready on its output and error into `result`, waiting up
  // to `milliseconds` for something; false when both have ended.
  bool collect(int milliseconds, int alsoWritable = -1);

  int pid = -1;
  int input = -1, output = -1, error = -1;
  ProgramResult result;
  bool reaped = false;
};

// A new empty folder, removed with its content by the destructor.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return folder; }
  std::string file(const std::string& name) const { return folder + "/" + name; }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> entries() const { return entriesOf(folder); }
  static std::vector<std::string> entriesOf(const std::string& folder);

 private:
  std::string folder;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// A Y4M stream as read back: header fields and each frame's planes.
struct Y4MVideo {
  std::string header;  // the stream header line, without '\n'
  int width = 0, height = 0;
  size_t sampleBytes = 1;           // 2 above 8 bits
  std::vector<std::string> frames;  // each frame's data, Y then U then V
  std::string luma(size_t frame) const {
    return frames.at(frame).substr(0, size_t(width) * height * sampleBytes);
  }
};
// Bytes of a sample, and of a frame, of the layout that a C tag (without
// its letter) names: "420jpeg", "422", "444p16", "mono10"...
size_t y4mSampleBytes(const std::string& chroma);
// A sample of `bits` bits appended as Y4M stores it: one byte up to 8 bits,
// else two, little-endian.
void appendY4MSample(std::string& bytes, int bits, int sample);
// Sample `index` of Y4M data whose samples take `sampleBytes` bytes.
int y4mSampleAt(const std::string& bytes, size_t sampleBytes, size_t index);
size_t y4mFrameBytes(int width, int height, const std::string& chroma);
// Splits a stream written by the runner (frame headers exactly "FRAME").
// Fails the current test on anything else.
Y4MVideo parseY4M(const std::string& bytes);

// A Y4M stream: the header line (without '\n'), then "FRAME\n" and each
// frame's bytes.
std::string y4mStream(const std::string& header, const std::vector<std::string>& frames);

// Each byte with its top bit flipped.
std::string flipTopBits(std::string bytes);

}  // namespace quorvant::test

#endif  // QUORVANT_TESTS_RUNNER_PROGRAM_RUNNER_H
