/*
 * Connects a target's seeds() and run() with libFuzzer and watches what the library prints. At the
 * start stdout is replaced by a stream that counts messages, and the scratch folder gets its
 * files; then either seeds are written and the program ends, or the fuzzing begins. For each input
 * a Tworkplace enters the scratch folder, run() does the work, and the old folder is restored. The
 * message count ties the two halves together: watch_message() raises it, and succeeds() compares
 * it before and after a failure.
 */
#include "harness.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "foundation/console.h"
#include "models.h"
#include "mutator.h"
#include "support/scratch_folder.h"

namespace nimbar::fuzz {

namespace {

// 64 << 20 is 67108864 bytes, or 64 MiB, and applies to each mapping by itself, not to their sum.
constexpr std::size_t largest_mapping = 64 << 20;

std::atomic<std::size_t> messages = 0;
std::size_t inputs = 0;
std::size_t accepted_inputs = 0;

// The library's own messages begin with a capital, and those of the standard library's exceptions do not.
ssize_t watch_message(void*, const char* text, std::size_t size) {
  constexpr std::string_view header = "\n\nERROR:\n";
  const std::string_view message(text, size);
  // A write that holds the header alone passes, since there is no character after it to judge.
  // That comparison must come before the access to text[header.size()]. The mask keeps the
  // argument of islower() from being negative.
  require(!message.starts_with(header) || size == header.size() || !std::islower(text[header.size()] & 0xff),
          "an error says what is wrong");
  messages++;
  // Reporting the full size tells the stream that everything was written; anything less would
  // count as a write error.
  return static_cast<ssize_t>(size);
}

// Saved before start() can replace stdout, so that succeeds() can tell whether messages are being
// counted.
FILE* const real_output = stdout;

void watch_output() { stdout = fopencookie(nullptr, "w", {nullptr, watch_message, nullptr, nullptr}); }

// While it lives, files are named relative to the scratch folder. The library's display starts out silent.
class Tworkplace {
 public:
  Tworkplace() {
    // Being static, the folder is shared by all workplaces, and files left by one input are still
    // there for the next.
    static const test::Tscratch_folder folder;
    std::filesystem::current_path(folder.path());
    // These are globals, so they are set again for every workplace, whatever the previous input
    // did to them.
    info_mode = 0;
    weight_display_mode = DISPLAY_NO_WEIGHTS;
  }
  ~Tworkplace() { std::filesystem::current_path(home); }

 private:
  // Initialised before the constructor's body runs, and therefore still the folder from before the
  // change.
  const std::filesystem::path home = std::filesystem::current_path();
};

// Files for the inputs to name: a hierarchy, and a pipe that nobody ever writes to.
void furnish_workplace() {
  const Tworkplace workplace;
  write_hierarchy(hierarchy_filename, 2);
  require(mkfifo("pipe", 0600) == 0, "the scratch folder can be written");
}

// The folder must be absolute, because the workplace changes the current one. Numbering continues
// from seeds to variants: 3 seeds and 5 variants give files 1 to 3 and 4 to 8.
void write_seeds(const std::filesystem::path& folder, unsigned variants) {
  const Tworkplace workplace;
  unsigned number = 0;
  const std::vector<std::string> all = seeds();
  for (const std::string& seed : all) {
    write_file(folder / std::to_string(++number), seed);
    require(run(seed), "every seed is accepted");
  }
  std::minstd_rand random(1);
  for (unsigned i = 0; i < variants; i++)
    write_file(folder / std::to_string(++number), variant_of(all[i % all.size()], random));
}

void start(const std::vector<std::string_view>& options) {
  if (std::ranges::count(options, "--show-output") == 0) watch_output();
  furnish_workplace();
  if (options.size() >= 3 && options[0] == "--write-seeds") {
    write_seeds(std::filesystem::absolute(options[1]), std::stoul(std::string(options[2])));
    // Leaving before the handler below is registered means that writing seeds prints no
    // statistics.
    std::exit(0);
  }
  std::atexit([] { std::fprintf(stderr, "stat::accepted_inputs: %zu of %zu\n", accepted_inputs, inputs); });
}

}  // namespace

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

// Only strings and runtime errors count as failures of the library. Other exceptions, such as
// std::out_of_range, pass through and end the fuzzing. With --show-output nothing is counted, so
// the demand for a message is dropped.
bool succeeds(const std::function<void()>& work) {
  const std::size_t earlier_messages = messages;
  try {
    work();
    return true;
  } catch (const std::string&) {
  } catch (const std::runtime_error&) {  // the failure value of a flat function
  }
  require(messages > earlier_messages || stdout == real_output, "a failure has a message");
  return false;
}

void write_file(const std::string& name, std::string_view content) { std::ofstream(name, std::ios::binary) << content; }

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& name) {
  std::ostringstream content;
  content << std::ifstream(name, std::ios::binary).rdbuf();
  return content.str();
}

unsigned take_choice(std::string_view& input, unsigned count) {
  if (input.empty()) return 0;
  // Bytes below '0' wrap around: a line feed gives 10 - 48 = -38, stored as 218, and with a count
  // of 3 the choice is 2.
  const unsigned char digit = input.front() - '0';
  input.remove_prefix(1);
  return digit % count;
}

std::string take_until(std::string_view& input, char separator) {
  const std::string_view front = input.substr(0, input.find(separator));
  // The separator is removed but not returned: "a\nb" yields "a" and leaves "b". Without a
  // separator all is taken, and min() stops the removal at the end.
  input.remove_prefix(std::min(front.size() + 1, input.size()));
  return std::string(front);
}

}  // namespace nimbar::fuzz

using namespace nimbar::fuzz;

// Large arrays are mapped, so libFuzzer's limit on allocations does not see them. The linker leads the calls here.
extern "C" void* __real_mmap(void* address, std::size_t size, int protection, int flags, int file, off_t offset);
extern "C" void* __wrap_mmap(void* address, std::size_t size, int protection, int flags, int file, off_t offset) {
  require(size <= largest_mapping, "memory is in proportion to the input");
  return __real_mmap(address, size, protection, flags, file, offset);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  start({*argv + 1, *argv + *argc});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Tworkplace workplace;
  inputs++;
  accepted_inputs += run({reinterpret_cast<const char*>(data), size});
  // Refused inputs return 0 as well, which leaves libFuzzer free to keep them in its corpus.
  return 0;
}
