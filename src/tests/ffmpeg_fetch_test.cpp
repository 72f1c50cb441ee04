/*
 * Exercises fetching FFmpeg at three levels: the download, digest check and unpack functions
 * called directly, the queries for which FFmpeg is in use, and the whole program run as a child
 * process with --fetch-ffmpeg. Replies come from a local HTTPS fixture that is trusted through
 * SSL_CERT_FILE, so the environment has to be set up before a download starts. Archives are real
 * zip files built from lists of entries. Error texts are mostly compared whole, so rewording a
 * message in the fetch code means changing it here too. Many tests end by listing the folder,
 * which shows leftovers as well as missing files.
 */
#include "src/ffmpeg_fetch.h"
#include "morvex_programs.h"
#include "platform/os/read_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/os/fd.h"
#include "platform/os/sha256.h"
#include "testing/command_run.h"
#include "testing/https_fixture.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/zip_fixture.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using testing::ZipFixtureEntry;
using namespace std::chrono_literals;

// The zip is built on disk, read back and deleted, so a later listing of the folder does not show
// it. If it cannot be read back, the result is an empty string, not a failure here.
std::string zip_bytes(const testing::TempFolder& folder,
                      const std::vector<ZipFixtureEntry>& entries) {
  fs::path path = folder / "built.zip";
  testing::write_zip(path, entries);
  std::string bytes = os::read_file(path).value_or("");
  fs::remove(path);
  return bytes;
}

// The names in a folder, sorted; every level below with "/".
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // An error on opening the folder gives an end iterator, so a folder that does not exist lists as
  // empty. Links to folders are named but not entered, which is the iterator's default.
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); ++it) {
    names.push_back(it->path().lexically_relative(folder).native());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Leaves a file "digest-input" in the folder, so pass one whose listing is not compared
// afterwards.
std::string digest_of(const testing::TempFolder& folder, const std::string& bytes) {
  return os::sha256_file_hex(folder.write("digest-input", bytes)).value();
}

// One top folder with bin/ffmpeg in it is the layout the unpacking looks for; the other files are
// there to be left out. The script exits with 0 whatever its arguments, so it passes as a working
// FFmpeg. The order matters: a later test changes entry 1 to break bin/ffmpeg.
const std::vector<ZipFixtureEntry> kRelease = {
    {"ffmpeg-7.1-essentials_build/", ""},
    {"ffmpeg-7.1-essentials_build/bin/ffmpeg", "#!/bin/sh\nexit 0\n"},
    {"ffmpeg-7.1-essentials_build/bin/ffprobe", "#!/bin/sh\nexit 0\n"},
    {"ffmpeg-7.1-essentials_build/README.txt", "read me"},
};

class DownloadTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  // Has to be declared before trust_, whose initialiser asks it for the certificate file.
  testing::HttpsFixture server_;
  testing::ScopedEnv trust_{"SSL_CERT_FILE", server_.ca_file().native()};
};

TEST_F(DownloadTest, ReportsProgressInReadsOfAtMost8192Bytes) {
  std::string body(50'000, 'z');
  server_.serve("/ffmpeg/builds/known.zip", {.body = body});
  server_.serve("/ffmpeg/builds/unknown.zip", {.body = body, .chunked = true});
  // The second value is the total expected in every report: the body's size when the server
  // announces it, 0 when a chunked reply leaves it unknown.
  for (auto [name, total] : {std::pair{"known.zip", 50'000}, {"unknown.zip", 0}}) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    auto archive =
        download_ffmpeg_archive(server_.url(std::string("/ffmpeg/builds/") + name), folder_.path(),
                                [&](std::uint64_t downloaded, std::uint64_t announced) {
                                  reports.emplace_back(downloaded, announced);
                                });
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_EQ(*archive, folder_ / "ffmpeg-release-essentials.zip");
    EXPECT_EQ(os::read_file(*archive).value_or(""), body);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().first, 50'000u);
    // Starting from 0 and asking for a strict rise means that even a first report of no bytes
    // fails. With steps of at most 8192, the 50,000 bytes take at least 7 reports, as 6 reach only
    // 49,152.
    std::uint64_t before = 0;
    for (auto [downloaded, announced] : reports) {
      EXPECT_GT(downloaded, before);
      EXPECT_LE(downloaded - before, 8192u);
      EXPECT_EQ(announced, static_cast<std::uint64_t>(total));
      before = downloaded;
    }
  }
}

TEST_F(DownloadTest, FailuresAreTold) {
  server_.serve("/a.zip", {.body = "zip"});
  fs::path blocked = folder_.write("blocked", "a file where the folder should be");
  struct Case {
    std::string url;
    fs::path folder;
    std::string message;
  };
  // The first address has a file name but nothing is served there. The next two have no last path
  // segment to take a name from. The last would download well, but its target folder is a plain
  // file, so the archive cannot be created in it.
  const Case cases[] = {
      {server_.url("/missing.zip"), folder_.path(), "Failed to download ffmpeg"},
      {server_.url("/"), folder_.path(), "Failed to get filename"},
      {server_.base_url(), folder_.path(), "Failed to get filename"},
      {server_.url("/a.zip"), blocked, "Failed to create file for ffmpeg download"},
  };
  for (const Case& c : cases) {
    auto archive = download_ffmpeg_archive(c.url, c.folder, [](std::uint64_t, std::uint64_t) {});
    ASSERT_FALSE(archive) << c.url;
    EXPECT_EQ(archive.error(), c.message) << c.url;
  }
}

TEST_F(DownloadTest, TheArchiveNameIsOursWhateverTheAddressSays) {
  // The address ends in the name of a file that already lies in the target folder. Were the
  // archive named after the address, the download would overwrite it; the last check reads it back
  // to show that it did not.
  fs::path neighbour = folder_.write("record-daemon", "the recorder");
  server_.serve("/as/record-daemon", {.body = "zip bytes"});
  auto archive = download_ffmpeg_archive(server_.url("/as/record-daemon?x=1"), folder_.path(),
                                         [](std::uint64_t, std::uint64_t) {});
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(*archive, folder_ / "ffmpeg-release-essentials.zip");
  EXPECT_EQ(os::read_file(*archive).value_or(""), "zip bytes");
  EXPECT_EQ(os::read_file(neighbour).value_or(""), "the recorder");
}

TEST_F(DownloadTest, AStalledHandshakeOrADrippingBodyEndsTheDownload) {
  testing::SilentServer silent;
  // Two bytes every 50 ms are 40 bytes a second, far below the 1024 asked for over one second.
  // Without the speed limit the 100,000 bytes would take over 40 minutes, and a connect timeout
  // alone would not end them.
  server_.serve("/drip.zip",
                {.body = std::string(100'000, 'd'), .drip_bytes = 2, .drip_interval = 50ms});
  const os::HttpsLimits limits{.connect = 200ms, .low_speed_bytes = 1024, .low_speed_time = 1s};
  for (const std::string& url : {silent.url("/ffmpeg.zip"), server_.url("/drip.zip")}) {
    auto archive = download_ffmpeg_archive(
        url, folder_.path(), [](std::uint64_t, std::uint64_t) {}, limits);
    ASSERT_FALSE(archive) << url;
    // Either message will do: the test asks that the transfer ends with an error, not at which
    // stage it gives up.
    EXPECT_TRUE(archive.error() == "Failed to download ffmpeg" ||
                archive.error() == "Failed to write ffmpeg download to file")
        << archive.error();
  }
}

TEST_F(DownloadTest, ABodyPastTheBoundIsRefusedAndNothingOfItStays) {
  constexpr std::uint64_t kBound = 64 * 1024;
  server_.serve("/declared.zip", {.body = "z", .endless = true, .announced_length = 100ull << 30});
  server_.serve("/endless.zip", {.body = std::string(1000, 'e'), .endless = true});
  server_.serve("/exact.zip", {.body = std::string(kBound, 'x')});
  struct Case {
    std::string path;
    std::string message;
    std::uint64_t most_downloaded;
  };
  // The first reply announces 100 GiB and must be refused before any progress is reported. The
  // second announces no length, so it can only be stopped while it is read, and the progress may
  // not pass the bound. The third is exactly 65,536 bytes and succeeds: the bound itself is still
  // allowed. An empty message stands for success.
  const Case cases[] = {
      {"/declared.zip", "The ffmpeg download is larger than 64 KiB", 0},
      {"/endless.zip", "The ffmpeg download is larger than 64 KiB", kBound},
      {"/exact.zip", "", kBound},
  };
  for (const Case& c : cases) {
    std::uint64_t downloaded = 0;
    auto archive = download_ffmpeg_archive(
        server_.url(c.path), folder_.path(),
        [&](std::uint64_t so_far, std::uint64_t) { downloaded = so_far; }, {}, kBound);
    EXPECT_EQ(archive ? "" : archive.error(), c.message) << c.path;
    EXPECT_LE(downloaded, c.most_downloaded) << c.path;
    EXPECT_EQ(tree(folder_.path()), archive
                                        ? std::vector<std::string>{"ffmpeg-release-essentials.zip"}
                                        : std::vector<std::string>{})
        << c.path;
    // Clears the archive of a successful case so that the next listing starts from an empty
    // folder. Removing a file that is not there is no error.
    fs::remove(folder_ / "ffmpeg-release-essentials.zip");
  }
}

TEST(ArchiveDigest, MatchesThePublishedDigestOnly) {
  testing::TempFolder folder;
  fs::path archive = folder.write("a.zip", "abc");
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = abc;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(c));
  struct Case {
    std::string published;
    std::string message;
  };
  // A digest is accepted bare, with a line end, or in capitals and followed by a file name. Two
  // errors are kept apart: 64 hex digits that differ are a mismatch, while 63 digits, 65 digits, a
  // web page or nothing at all are no digest in the first place.
  const Case cases[] = {
      {abc, ""},
      {abc + "\n", ""},
      {upper + "  ffmpeg-release-essentials.zip\n", ""},
      {std::string(64, '0'), "the archive does not match its published digest"},
      {abc.substr(1), "the published digest is not a SHA-256 digest"},
      {abc + "0", "the published digest is not a SHA-256 digest"},
      {"<html>not found</html>", "the published digest is not a SHA-256 digest"},
      {"", "the published digest is not a SHA-256 digest"},
  };
  for (const Case& c : cases) {
    auto checked = check_archive_digest(archive, c.published);
    EXPECT_EQ(checked ? "" : checked.error(), c.message) << c.published;
  }
}

class UnpackTest : public ::testing::Test {
 protected:
  // Every call writes to the same path, so a second archive takes the place of the first. It lies
  // in the very folder it is unpacked into, as after a download.
  fs::path archive(const std::vector<ZipFixtureEntry>& entries) {
    fs::path path = folder_ / "ffmpeg-release-essentials.zip";
    testing::write_zip(path, entries);
    return path;
  }
  testing::TempFolder folder_;
};

TEST_F(UnpackTest, KeepsOnlyAnExecutableFfmpeg) {
  // What an earlier failed unpack left behind is emptied out first.
  folder_.write("ffmpeg_release_temp/000-stale/bin/ffmpeg", "stale");
  // The stale folder is a second top folder holding a bin/ffmpeg. If it were not emptied out, its
  // file could be the one installed; the content check below tells the two apart.
  fs::path zip = archive(kRelease);
  auto unpacked = unpack_ffmpeg_archive(zip, folder_.path());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(os::read_file(folder_ / "ffmpeg").value_or(""), "#!/bin/sh\nexit 0\n");
  EXPECT_NE(fs::status(folder_ / "ffmpeg").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(folder_ / "ffprobe"));
  EXPECT_FALSE(fs::exists(folder_ / "ffmpeg_release_temp"));
  // A successful unpack removes the archive as well. After a failed one it stays, as the test of
  // the size limits shows.
  EXPECT_FALSE(fs::exists(zip));
}

TEST_F(UnpackTest, OnlyARegularFileIsInstalledAndNeverOverAFolder) {
  // Here bin/ffmpeg is itself a folder with a file in it, so the path exists but is nothing that
  // can be run.
  fs::path zip = archive({{"top/bin/ffmpeg/", ""}, {"top/bin/ffmpeg/inner", "x"}});
  auto folder_entry = unpack_ffmpeg_archive(zip, folder_.path());
  ASSERT_FALSE(folder_entry);
  EXPECT_EQ(folder_entry.error(), "the archive's bin/ffmpeg is not a file");
  EXPECT_FALSE(fs::exists(folder_ / "ffmpeg"));
  EXPECT_FALSE(fs::exists(folder_ / "ffmpeg_release_temp"));

  // Now the archive is good and the target is in the way. The folder holds something, so replacing
  // or emptying it would show in the check on "kept".
  fs::create_directories(folder_ / "ffmpeg/kept");
  auto over_folder = unpack_ffmpeg_archive(archive(kRelease), folder_.path());
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error(),
            (folder_ / "ffmpeg").native() + " is a folder; it was left as it is");
  EXPECT_TRUE(fs::is_directory(folder_ / "ffmpeg/kept"));
  EXPECT_FALSE(fs::exists(folder_ / "ffmpeg_release_temp"));
}

TEST_F(UnpackTest, WhatTheArchiveUnpacksToIsBounded) {
  std::vector<ZipFixtureEntry> bulky = kRelease;
  // The 5000 bytes pass both limits of 4096. The entry is one that would never be installed, yet
  // it counts, and the whole unpack fails before ffmpeg is put in place.
  bulky.push_back({"ffmpeg-7.1-essentials_build/bin/ffplay", std::string(5000, '\0')});
  auto unpacked =
      unpack_ffmpeg_archive(archive(bulky), folder_.path(), {.max_total = 4096, .max_entry = 4096});
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error(), "Failed to unpack ffmpeg");
  EXPECT_EQ(tree(folder_.path()), std::vector<std::string>{"ffmpeg-release-essentials.zip"});
}

TEST_F(UnpackTest, FailuresAreTold) {
  struct Case {
    std::string name;
    std::optional<std::vector<ZipFixtureEntry>> entries;
    std::string message;
  };
  // No entries means that no archive is written at all. The escaping entry would land one level
  // above the temporary folder, exactly where the installed ffmpeg belongs, so the check for that
  // file below catches it. The last message is the system's own text for a missing file.
  const Case cases[] = {
      {"missing", std::nullopt, "Failed to open archive file"},
      {"escaping entry", std::vector<ZipFixtureEntry>{{"../ffmpeg", "x"}},
       "Failed to unpack ffmpeg"},
      {"no bin/ffmpeg", std::vector<ZipFixtureEntry>{{"top/bin/ffprobe", "x"}},
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    fs::path zip = folder_ / "ffmpeg-release-essentials.zip";
    // A failed unpack may leave its archive, which would otherwise still be there for a case that
    // needs it missing.
    fs::remove(zip);
    if (c.entries) archive(*c.entries);
    auto unpacked = unpack_ffmpeg_archive(zip, folder_.path());
    ASSERT_FALSE(unpacked) << c.name;
    EXPECT_EQ(unpacked.error(), c.message) << c.name;
    EXPECT_FALSE(fs::exists(folder_ / "ffmpeg")) << c.name;
    EXPECT_FALSE(fs::exists(folder_ / "ffmpeg_release_temp")) << c.name;
  }
  // An end-of-central-directory record alone: a valid archive of nothing.
  fs::path empty = folder_.write("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  // The record is 4 + 18 = 22 bytes and opens as a zip, so the failure comes only when the top
  // folder is looked for. The junk file below already fails when it is read.
  auto no_folder = unpack_ffmpeg_archive(empty, folder_.path());
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "Failed to get inner folder");

  auto not_zip = unpack_ffmpeg_archive(folder_.write("junk.zip", "no zip"), folder_.path());
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error(), "Failed to read ZIP archive");
}

TEST(FfmpegOnThePath, CountsAsMissingYetNeedsNoFetch) {
  testing::TempFolder home;
  testing::ScopedEnv data("XDG_DATA_HOME", home.path().native());
  // Missing here means that there is no downloaded copy. The program path then falls back to the
  // bare name, which is looked up on the search path, so this test needs a working FFmpeg
  // installed on the machine.
  EXPECT_TRUE(ffmpeg_missing());
  EXPECT_EQ(ffmpeg_program_path(), fs::path("ffmpeg"));
  EXPECT_TRUE(ffmpeg_runs());

  auto [sender, receiver] = base::channel<FfmpegFetchEvent>();
  // As an FFmpeg already runs, the call succeeds without starting a download, and the channel
  // stays empty.
  EXPECT_TRUE(fetch_ffmpeg_in_background(std::move(sender)));
  EXPECT_FALSE(receiver.try_recv());
  EXPECT_TRUE(ensure_ffmpeg());
  EXPECT_FALSE(ffmpeg_downloading());

  // A downloaded one is found in the data folder.
  fs::path downloaded = home.write("Morvex/bin/ffmpeg", "#!/bin/sh\nexit 3\n");
  fs::permissions(downloaded, fs::perms::owner_all);
  // Being there and working are separate questions. The script is found and preferred to the one
  // on the search path, yet it exits with 3, so it does not count as running.
  EXPECT_FALSE(ffmpeg_missing());
  EXPECT_EQ(ffmpeg_program_path(), downloaded);
  EXPECT_FALSE(ffmpeg_runs());

  // One that never ends is no working FFmpeg, and is ended.
  home.write("Morvex/bin/ffmpeg", "#!/bin/sh\nexec sleep 30\n");
  // The script uses exec, so the sleep is the started process itself and not a child of a shell.
  // The limit of 200 ms is far below its 30 seconds, so only giving up early can return in time.
  EXPECT_FALSE(ffmpeg_runs(std::chrono::milliseconds(200)));
}

struct ModeRun {
  int code = -1;
  std::string out;
  std::string err;
};

// `morvex --fetch-ffmpeg` from a copy of the program in a folder of its own,
// with a search path on which no FFmpeg is found.
class FetchModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(app_);
    fs::path exe = app_ / "morvex";
    std::error_code linked;
    // A hard link cannot cross file systems, so a copy takes its place when linking fails. FFmpeg
    // is installed beside the program, which is why each test needs the program in a folder of its
    // own.
    fs::create_hard_link(MORVEX_EXE, exe, linked);
    if (linked) fs::copy_file(MORVEX_EXE, exe);
  }

  // The digest is served at the archive's address with ".sha256" added, where the program looks
  // for it. A chunked reply leaves out the size. The input for the digest is written to home_, as
  // the listing of app_ is compared.
  void serve_release(const std::string& zip, bool chunked = false) {
    server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip",
                  {.body = zip, .chunked = chunked});
    server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip.sha256",
                  {.body = digest_of(home_, zip) + "\n"});
  }

  ModeRun run(const std::string& path_variable = "/nonexistent") {
    // In force only until the run returns, and the child inherits it. Standard error goes to a
    // file in home_, outside app_, so that it can be compared apart from the output without adding
    // to the listing.
    testing::ScopedEnv path("PATH", path_variable);
    std::string command = "'" + (app_ / "morvex").native() + "' --fetch-ffmpeg 2>'" +
                          (home_ / "stderr").native() + "'";
    const testing::CommandRun ran = testing::run_command(command);
    ModeRun result{.code = ran.code, .out = ran.out, .err = {}};
    result.err = os::read_file(home_ / "stderr").value_or("");
    return result;
  }

  testing::TempFolder home_;
  // The members below are built from home_ and server_, so their order has to stay. The data
  // folder is only named, not created, which lets a test check that nothing was written there.
  fs::path app_ = home_ / "app";
  testing::HttpsFixture server_;
  testing::ScopedEnv trust_{"SSL_CERT_FILE", server_.ca_file().native()};
  testing::ScopedEnv data_{"XDG_DATA_HOME", (home_ / "data").native()};
  testing::ScopedEnv archive_url_{"MORVEX_FFMPEG_URL",
                                  server_.url("/ffmpeg/builds/ffmpeg-release-essentials.zip")};
};

TEST_F(FetchModeTest, DownloadsChecksAndUnpacksWithProgressLines) {
  std::string zip = zip_bytes(home_, kRelease);
  serve_release(zip);
  ModeRun result = run();
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Only the start and the end of the output are pinned; how many percent lines come between them
  // is left open.
  EXPECT_TRUE(result.out.ends_with("ffmpeg: 100%\nffmpeg: unpacking\nffmpeg: ready\n"))
      << result.out;
  EXPECT_TRUE(result.out.starts_with("ffmpeg: ")) << result.out;
  EXPECT_NE(fs::status(app_ / "ffmpeg").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_FALSE(fs::exists(app_ / "ffmpeg-release-essentials.zip"));
  EXPECT_FALSE(fs::exists(app_ / "ffmpeg_release_temp"));

  // Once it runs, nothing more is fetched.
  ModeRun again = run();
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, "ffmpeg: ready\n");
  // One hit over both runs: the second found the installed copy working and asked the server for
  // nothing.
  EXPECT_EQ(server_.hits("/ffmpeg/builds/ffmpeg-release-essentials.zip"), 1);
}

TEST_F(FetchModeTest, WithoutAnnouncedSizeOnlyZeroPercentIsPrinted) {
  serve_release(zip_bytes(home_, kRelease), true);
  ModeRun result = run();
  ASSERT_EQ(result.code, 0) << result.err;
  // With no size to measure against there is no percentage to work out, so the one progress line
  // stays at 0.
  EXPECT_EQ(result.out, "ffmpeg: 0%\nffmpeg: unpacking\nffmpeg: ready\n");
}

TEST_F(FetchModeTest, AnFfmpegOnTheSearchPathIsUsedAsItIs) {
  // Needs an FFmpeg in one of these two folders. Nothing is served, so a run that tried to
  // download would fail.
  ModeRun result = run("/usr/bin:/bin");
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(result.out, "ffmpeg: ready\n");
  EXPECT_EQ(server_.hits("/ffmpeg/builds/ffmpeg-release-essentials.zip"), 0);
}

TEST_F(FetchModeTest, FailuresEndWithTheMessageAndCodeOne) {
  std::string zip = zip_bytes(home_, kRelease);
  struct Case {
    std::string name;
    std::string archive;
    std::optional<std::string> digest;
    std::string message;
  };
  std::vector<ZipFixtureEntry> broken = kRelease;
  // Entry 1 is bin/ffmpeg; the rest of the release stays as it was.
  broken[1].content = "#!/bin/sh\nexit 1\n";
  const std::string broken_zip = zip_bytes(home_, broken);
  // The broken archive comes with its true digest, so it passes the check and is unpacked, and the
  // fault shows only when the installed FFmpeg is tried. A case without a digest is answered with
  // 404.
  const Case cases[] = {
      {"digest differs", zip, std::string(64, 'a'),
       "cannot download ffmpeg: the archive does not match its published digest"},
      {"no digest", zip, std::nullopt,
       "cannot download ffmpeg: cannot fetch the archive's published digest"},
      {"ffmpeg does not run", broken_zip, digest_of(home_, broken_zip),
       "ffmpeg did not end up beside the app"},
  };
  for (const Case& c : cases) {
    server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip", {.body = c.archive});
    server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip.sha256",
                  c.digest ? testing::HttpsFixture::Reply{.body = *c.digest}
                           : testing::HttpsFixture::Reply{.status = 404});
    ModeRun result = run();
    EXPECT_EQ(result.code, 1) << c.name;
    EXPECT_EQ(result.err, c.message + "\n") << c.name;
    // Nothing of the download stays, and nothing lands elsewhere.
    std::vector<std::string> left = {"morvex"};
    // This is the one failure after the install, so the file stays beside the program. It goes in
    // front because the listing is sorted.
    if (c.name == "ffmpeg does not run") left.insert(left.begin(), "ffmpeg");
    EXPECT_EQ(tree(app_), left) << c.name;
    EXPECT_FALSE(fs::exists(home_ / "data")) << c.name;
    fs::remove(app_ / "ffmpeg");
  }
  server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip", {.status = 503});
  ModeRun unavailable = run();
  EXPECT_EQ(unavailable.code, 1);
  EXPECT_EQ(unavailable.err, "cannot download ffmpeg: Failed to download ffmpeg\n");
}

TEST_F(FetchModeTest, AnArchiveAnnouncedPastTheBoundIsNotDownloaded) {
  server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip",
                {.body = "z", .endless = true, .announced_length = 100ull << 30});
  // No bound can be passed on the command line, so this shows the default: 100 GiB announced
  // against 512 MiB.
  ModeRun result = run();
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.err, "cannot download ffmpeg: The ffmpeg download is larger than 512 MiB\n");
  EXPECT_EQ(tree(app_), std::vector<std::string>{"morvex"});
}

TEST_F(FetchModeTest, DownloadFoldersThatKilledFetchesLeftAreSwept) {
  serve_release(zip_bytes(home_, kRelease));
  fs::path outside = home_ / "outside";
  fs::create_directories(outside);
  home_.write("outside/kept", "not ours to remove");
  // Only this first folder is to go. Each of the others misses one condition: file01 is no folder,
  // longer-name has more than six characters after the prefix, held01 is locked, and link01 is a
  // link.
  home_.write("app/.ffmpeg-download-a1b2c3/ffmpeg-release-essentials.zip", "partial");
  home_.write("app/.ffmpeg-download-a1b2c3/ffmpeg_release_temp/top/bin/ffmpeg", "partial");
  home_.write("app/.ffmpeg-download-file01", "a file of that name");
  home_.write("app/.ffmpeg-download-longer-name/x", "another name");
  home_.write("app/.ffmpeg-download-held01/ffmpeg-release-essentials.zip", "in use");
  fs::create_directory_symlink(outside, app_ / ".ffmpeg-download-link01");
  // A fetch that still runs holds its folder.
  os::Fd held(::open((app_ / ".ffmpeg-download-held01").c_str(), O_RDONLY | O_DIRECTORY));
  // A flock lock belongs to the open file, so it also stands against another process that opens
  // the folder itself. It ends when held is closed, so held has to outlive the run.
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

  ModeRun result = run();
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(tree(app_),
            (std::vector<std::string>{".ffmpeg-download-file01", ".ffmpeg-download-held01",
                                      ".ffmpeg-download-held01/ffmpeg-release-essentials.zip",
                                      ".ffmpeg-download-link01", ".ffmpeg-download-longer-name",
                                      ".ffmpeg-download-longer-name/x", "ffmpeg", "morvex"}));
  // Sweeping through the link would have emptied the folder it points to.
  EXPECT_EQ(os::read_file(outside / "kept").value_or(""), "not ours to remove");
}

TEST_F(FetchModeTest, AnInterruptDuringTheDownloadRemovesItsFolder) {
  // At 1000 bytes every 50 ms the body takes 50 seconds, so the signal arrives in the middle of
  // the download.
  server_.serve("/ffmpeg/builds/ffmpeg-release-essentials.zip",
                {.body = std::string(1'000'000, 'd'), .drip_bytes = 1000, .drip_interval = 50ms});
  for (int signal : {SIGINT, SIGTERM}) {
    // Set before the spawn, since the child gets the environment as it is then. The program is
    // spawned directly because run() waits for the end and gives no process id to signal.
    testing::ScopedEnv path("PATH", "/nonexistent");
    std::string program = (app_ / "morvex").native();
    char fetch_flag[] = "--fetch-ffmpeg";
    char* argv[] = {program.data(), fetch_flag, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // A .zip below app_ shows that the download folder and the partial archive exist. A signal
    // sent earlier could find nothing to clean up, and the test would prove nothing.
    auto downloading = [&] {
      std::vector<std::string> names = tree(app_);
      return std::ranges::any_of(names,
                                 [](const std::string& name) { return name.ends_with(".zip"); });
    };
    while (!downloading())
      std::this_thread::sleep_for(10ms);
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has to end by the very signal it was sent. Cleaning up and then exiting with a
    // code would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(tree(app_), std::vector<std::string>{"morvex"}) << signal;
  }
}

TEST_F(FetchModeTest, TheAddressNamesNoFileBesideTheProgram) {
  std::string zip = zip_bytes(home_, kRelease);
  fs::path neighbour = app_ / "record-daemon";
  { std::ofstream(neighbour) << "the recorder"; }
  // The last segments name a neighbour of the program, the installed file and the temporary unpack
  // folder, the three names that would do harm if the archive took its name from the address.
  for (std::string path : {"/as/record-daemon", "/as/ffmpeg", "/as/ffmpeg_release_temp"}) {
    server_.serve(path, {.body = zip});
    server_.serve(path + ".sha256", {.body = digest_of(home_, zip)});
    testing::ScopedEnv url("MORVEX_FFMPEG_URL", server_.url(path));
    // The FFmpeg of the turn before would still run, and then nothing would be fetched.
    fs::remove(app_ / "ffmpeg");
    ModeRun result = run();
    ASSERT_EQ(result.code, 0) << path << ": " << result.err;
    EXPECT_EQ(os::read_file(neighbour).value_or(""), "the recorder") << path;
    EXPECT_EQ(tree(app_), (std::vector<std::string>{"ffmpeg", "morvex", "record-daemon"})) << path;
  }
}

TEST_F(FetchModeTest, AReadOnlyProgramFolderSendsFfmpegToTheDataFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write to any folder";
  serve_release(zip_bytes(home_, kRelease));
  fs::permissions(app_, fs::perms::owner_read | fs::perms::owner_exec);
  ModeRun result = run();
  // Comes before the checks because a failed ASSERT returns at once, and the temporary folder
  // could not be removed while app_ is not writable.
  fs::permissions(app_, fs::perms::owner_all);
  ASSERT_EQ(result.code, 0) << result.err;
  EXPECT_TRUE(fs::exists(home_ / "data/Morvex/bin/ffmpeg"));
}

}  // namespace
}  // namespace morvex
