// kt90rx-downloader end to end: which images it flashes. A folder given with --firmware
// replaces the built-in set, a bad folder is refused before anything reaches the adapter,
// and the stand-in images go out only with --allow-stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "downloader_process.h"
#include "firmware_images.h"
#include "firmware_info.h"
#include "sim_process.h"
#include "test_paths.h"
#include "whole_file.h"

namespace {

namespace fs = std::filesystem;

// Runs the downloader against a simulated adapter and judges the exit status, the printed text and
// what the simulator's report says arrived. The fixture generates one image set, keeps its texts
// in memory and writes new folders from them, so spoiling one folder leaves the stored set whole.
// The simulator is stopped before its report is judged. The two name arrays and the stored texts
// share one index, so their order must stay the same.
const char* const Names[ImageCount] = {"UDATA9", "UDATAA", "UDATAB",
                                       "UDATAC", "UDATAD", "UDATAE"};
// The same files as the program looks them up: any case will do.
const char* const MixedCaseNames[ImageCount] = {"udata9.hex", "UDATAA.HEX", "Udatab.Hex",
                                                "uDaTaC.hex", "UDATAD.hex", "udatae.HEX"};

// The temporary stream is closed at the end of the statement, so the file is complete before the
// caller starts a program that reads it. Binary mode keeps CR LF as given.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A valid image set that is not the built-in one: the stand-in generator with another seed,
// once under the names the simulator reads and once under mixed-case names.
class FirmwareFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's folders.
    Root = fs::temp_directory_path() / ("kt90-firmware-" + std::to_string(::getpid()));
    fs::create_directories(Root / "canonical");
    std::string command = std::string(test_paths::Python) + " " + test_paths::StandinGenerator +
                          " --seed 0x2468ACE1 " + (Root / "canonical").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (int k = 0; k < ImageCount; ++k) {
      Texts.push_back(ReadWholeFile(Root / "canonical" / (std::string(Names[k]) + ".hex")));
    }
  }
  static void TearDownTestSuite() { fs::remove_all(Root); }

  // A folder holding the set under mixed-case names, for a case to spoil.
  fs::path Folder(const std::string& name) {
    fs::path folder = Root / name;
    fs::create_directories(folder);
    // Files are rewritten but none are removed, so a folder name used twice would keep whatever an
    // earlier case had added.
    for (int k = 0; k < ImageCount; ++k) WriteText(folder / MixedCaseNames[k], Texts[k]);
    return folder;
  }

  static fs::path Root;
  static std::vector<std::string> Texts;
};

fs::path FirmwareFolder::Root;
std::vector<std::string> FirmwareFolder::Texts;

// Bytes counted as garbage fail this just as image lines do, so a refused run must leave the line
// silent.
bool NothingReceived(const std::string& report) {
  return ReportCount(report, "\"ms\":") == 0 && ReportField(report, "garbage_bytes") == "0" &&
         ReportField(report, "image_lines") == "0";
}

TEST_F(FirmwareFolder, ItsImagesReachTheAdapterByteForByteWithoutTheStandInFlag) {
  // If the generated set equalled the supplied one, a match in the simulator could not tell which
  // of them was sent.
  ASSERT_NE(Texts[0], ReadWholeFile(fs::path(test_paths::FirmwareDir) / "UDATA9.hex"));
  fs::path folder = Folder("valid");
  SimProcess sim;
  // The simulator compares with the canonical names while the program gets the mixed-case folder,
  // so a pass also proves that the lookup ignores case.
  ASSERT_TRUE(StartSim(sim, {"--expect-dir", (Root / "canonical").string()}));
  DownloaderRun run = RunDownloader(sim.slavePath, {{"--firmware", folder.string()}, false});
  ASSERT_TRUE(StopSim(sim));
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(ReportField(sim.report, "ok"), "true") << sim.report;
  EXPECT_EQ(ReportCount(sim.report, "\"match\": true"), ImageCount) << sim.report;
}

TEST_F(FirmwareFolder, ABadSetIsRefusedBeforeAnythingIsSent) {
  // The spoilers capture nothing, so they convert to plain function pointers. The "huge" one
  // widens 4 before shifting it by 30, because 4 GiB does not fit a 32-bit int.
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& folder);
    // A file that exists is named as it is spelled in the folder; a missing one has no such
    // spelling, so the canonical name is expected.
    const char* says;
  } cases[] = {
      {"missing", [](const fs::path& f) { fs::remove(f / "uDaTaC.hex"); },
       "/UDATAC.hex: firmware image missing"},
      {"checksum",
       [](const fs::path& f) {
         std::string text = ReadWholeFile(f / "Udatab.Hex");
         std::size_t line17 = 0;
         for (int i = 1; i < 17; ++i) line17 = text.find('\n', line17) + 1;
         // The new character is still a hex digit and the length is unchanged, so the line stays
         // well formed and only its checksum is wrong.
         text[line17 + 9] = text[line17 + 9] == '0' ? '1' : '0';
         WriteText(f / "Udatab.Hex", text);
       },
       "/Udatab.Hex:17: checksum does not match"},
      {"lf-line-ends",
       [](const fs::path& f) {
         std::string text = ReadWholeFile(f / "udatae.HEX"), lf;
         for (char c : text)
           if (c != '\r') lf += c;
         WriteText(f / "udatae.HEX", lf);
       },
       "/udatae.HEX:1: line not ended by CR LF"},
      {"huge",
       [](const fs::path& f) { fs::resize_file(f / "udata9.hex", std::uintmax_t{4} << 30); },
       "/udata9.hex: larger than any firmware image"},
      {"two-files-by-one-name",
       [](const fs::path& f) { fs::copy_file(f / "UDATAA.HEX", f / "udataa.hex"); },
       "more than one file is named UDATAA.hex"},
      {"no-folder", [](const fs::path& f) { fs::remove_all(f); }, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the folder name, so names must be unique and usable in a path.
    fs::path folder = Folder(c.name);
    c.spoil(folder);
    SimProcess sim;
    ASSERT_TRUE(StartSim(sim, {}));
    DownloaderRun run = RunDownloader(sim.slavePath, {{"--firmware", folder.string()}});
    ASSERT_TRUE(StopSim(sim));
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing sent"), std::string::npos) << run.output;
    EXPECT_TRUE(NothingReceived(sim.report)) << sim.report;
  }
}

TEST_F(FirmwareFolder, VersionSaysWhichSetWouldBeFlashed) {
  fs::path folder = Folder("version");
  const std::string warning = " (NOT the adapter's firmware: do not flash a real adapter)\n";
  const std::string builtIn = FirmwareIsStandIn()
                                  ? "firmware: stand-in images supplied with the build" + warning
                                  : "firmware: images supplied with the build\n";
  const std::string standIns = test_paths::FirmwareDir;
  const std::string standInFolder = FirmwareIsStandIn()
                                        ? "firmware: stand-in images from " + standIns + warning
                                        : "firmware: images from " + standIns + "\n";
  // No warning is expected here although the same generator made these images.
  const std::string folderLine = "firmware: images from " + folder.string() + "\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"--version", "--firmware", folder.string()}, folderLine},
      {{"--firmware", folder.string(), "--version"}, folderLine},
      {{"--version"}, builtIn},
      {{"--version", "--firmware", test_paths::FirmwareDir}, standInFolder},
  };
  for (const Case& c : cases) {
    // The port does not exist, so exit status 0 shows that the version is told without opening it.
    DownloaderRun run = RunDownloader("/nonexistent/ttyKT", {c.arguments, false});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // The newline before and the one ending the line pin the whole line: an unexpected warning
    // after the folder name would break the match.
    EXPECT_NE(run.output.find("\n" + c.line), std::string::npos) << c.line << run.output;
  }
}

// Stand-ins flashed into a real adapter leave it without working firmware.
TEST(StandInConsent, WithoutTheFlagNothingIsSent) {
  if (!FirmwareIsStandIn()) GTEST_SKIP() << "this build carries the vendor's images";
  // The supplied images are tried both as the built-in set and as a named folder, so --firmware
  // cannot serve as a way round the consent.
  const std::vector<std::string> ways[] = {{}, {"--firmware", test_paths::FirmwareDir}};
  for (const std::vector<std::string>& extra : ways) {
    SimProcess sim;
    ASSERT_TRUE(StartSim(sim, {}));
    DownloaderRun run = RunDownloader(sim.slavePath, {extra, false});
    ASSERT_TRUE(StopSim(sim));
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_NE(run.output.find("stand-in firmware images"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--allow-stand-in"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"Flashing a real adapter\" in README.md"), std::string::npos);
    EXPECT_TRUE(NothingReceived(sim.report)) << sim.report;
  }
}

}  // namespace
