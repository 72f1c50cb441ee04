/*
 * Tests how the champion catalog is parsed, built and written, and how it and the portraits are
 * downloaded from a local HTTPS server into a temporary cache folder. The fixture does the
 * loader's work on the test thread: a handle queues names, is dropped, and the loader then serves
 * the queue. Loader and handles share the catalog through one slot, so a handle made afterwards
 * sees what the loader installed. Results are read from the saved files, the server's hit counts
 * and the number of wakes. The last test starts the real thread and waits for its wakes instead.
 */
#include "src/portraits.h"
#include "platform/os/read_file.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>

#include "tarn-core/first_frame_signal.h"
#include "tarn-image/image_key.h"

#include "testing/https_fixture.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wukong's name differs from his id, the two Twins have no id, and the last three entries lack
// either a name or one that is text.
const char* kChampions = R"({"type":"champion","data":{
  "Ahri":{"id":"Ahri","name":"Ahri"},
  "MonkeyKing":{"id":"MonkeyKing","name":"Wukong"},
  "Zed":{"name":"Twin"},
  "Aaa":{"name":"Twin"},
  "NoName":{"id":"NoName"},
  "Empty":{},
  "Number":{"name":7}}})";

// Field order and extra fields don't matter in the object form, and the array form holds the
// version, then the ids. A wrong type rejects the whole catalog, even when it is a single id.
TEST(Catalog, ReadsTheObjectOrTheTwoElementArray) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"version":"14.1.1","ids":{"Wukong":"MonkeyKing"}})", true},
      {R"({"ids":{"Wukong":"MonkeyKing"},"extra":1,"version":"14.1.1"})", true},
      {R"(["14.1.1",{"Wukong":"MonkeyKing"}])", true},
      {R"({"version":"14.1.1"})", false},
      {R"({"version":14,"ids":{}})", false},
      {R"({"version":"1","ids":{"a":1}})", false},
      {R"(["14.1.1"])", false},
      {"not json", false},
  };
  for (const Case& c : cases) {
    auto catalog = parse_catalog(c.text);
    ASSERT_EQ(catalog.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(catalog->version, "14.1.1");
    EXPECT_EQ(catalog->ids,
              (std::unordered_map<std::string, std::string>{{"Wukong", "MonkeyKing"}}));
  }
}

TEST(Catalog, WritesVersionFirstAndReadsBack) {
  Catalog catalog{"14.1.1", {{"Wukong", "MonkeyKing"}, {"Ahri", "Ahri"}}};
  std::string text = catalog_json(catalog);
  // Only the start of the text is compared, because the ids sit in an unordered map and may be
  // written in any order.
  EXPECT_TRUE(text.starts_with(R"({"version":"14.1.1","ids":{)")) << text;
  EXPECT_EQ(text.find(' '), std::string::npos);
  auto back = parse_catalog(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ids, catalog.ids);
}

TEST(Catalog, BuiltFromTheChampionListWithTheLastKeyOfARepeatedName) {
  auto catalog = catalog_from_champion_list("14.1.1", kChampions);
  ASSERT_TRUE(catalog);
  // Without an id, the entry's key is used. Twin maps to Zed although Aaa stands later in the
  // text, so "last" means last in key order, not in the order of the list.
  EXPECT_EQ(catalog->ids, (std::unordered_map<std::string, std::string>{
                              {"Ahri", "Ahri"}, {"Wukong", "MonkeyKing"}, {"Twin", "Zed"}}));
  // A list counts as missing when it has no data, when none of its entries has a usable name, or
  // when its data is an array.
  EXPECT_FALSE(catalog_from_champion_list("1", R"({"type":"champion"})"));
  EXPECT_FALSE(catalog_from_champion_list("1", R"({"data":{"A":{}}})"));
  EXPECT_FALSE(catalog_from_champion_list("1", R"({"data":[]})"));

  // The first element of the array is the version used. An empty array gives nothing, and neither
  // does an object, even one with a "0" key.
  EXPECT_EQ(parse_version_list(R"(["14.2.1","14.1.1"])"), "14.2.1");
  EXPECT_FALSE(parse_version_list("[]"));
  EXPECT_FALSE(parse_version_list(R"({"0":"14.2.1"})"));
}

// The service and the cache folder; the thread's body runs on the test
// thread over the names queued before the handle was dropped.
class PortraitsTest : public ::testing::Test {
 protected:
  // Portrait and champion paths contain the version, so they are reached only with a catalog of
  // 14.2.1. The folder is created here so that a test can put files in it before the loader runs.
  void SetUp() override {
    server_.serve("/api/versions.json", {.body = R"(["14.2.1","14.1.1"])"});
    server_.serve("/cdn/14.2.1/data/en_US/champion.json", {.body = kChampions});
    server_.serve("/cdn/14.2.1/img/champion/Ahri.png", {.body = "ahri-png"});
    server_.serve("/cdn/14.2.1/img/champion/MonkeyKing.png", {.body = ""});
    fs::create_directories(folder_);
  }

  // Lets `queue` look names up on a handle, then serves what it queued.
  void run(const std::function<void(Portraits&)>& queue) {
    // The sender moves into the handle, and the inner block ends the handle's life before the
    // loader starts. That closes the channel, so the loader finishes after the queued names rather
    // than waiting for more on this same thread.
    auto [sender, receiver] = base::channel<std::string>();
    {
      Portraits portraits(
          folder_, std::move(sender), [] {}, slot_);
      queue(portraits);
    }
    load_portraits(
        folder_, slot_, [this] { ++wakes_; }, receiver, server_.base_url());
  }

  // A handle for lookups after the thread's work; it queues nothing.
  Portraits lookups() {
    // It shares the slot with the loader, so it knows the catalog installed by an earlier run.
    return Portraits(
        folder_, std::nullopt, [] {}, slot_);
  }

  // Declaration order matters from here on: the folder's path is built from the temporary home,
  // and the certificate variable from the server, so each must come after what it uses.
  testing::TempFolder home_;
  fs::path folder_ = home_ / "portraits";
  testing::HttpsFixture server_;
  testing::ScopedEnv trust_{"SSL_CERT_FILE", server_.ca_file().native()};
  std::shared_ptr<CatalogSlot> slot_ = std::make_shared<CatalogSlot>();
  // A plain int is enough, since the loader calls back on the test thread. The handles get an
  // empty callback, so only the loader's wakes are counted.
  int wakes_ = 0;
};

TEST_F(PortraitsTest, FetchesTheCatalogThenTheQueuedPortraits) {
  run([](Portraits& portraits) {
    // No catalog yet: every trimmed name is queued.
    EXPECT_FALSE(portraits.portrait_file(" Ahri\t"));
    EXPECT_FALSE(portraits.portrait_file("Wukong"));
    EXPECT_FALSE(portraits.portrait_file("Nobody"));
    EXPECT_FALSE(portraits.portrait_file(" \u3000 "));
  });
  // The catalog was installed and saved; Ahri's portrait saved; Wukong's
  // empty reply wrote nothing; Nobody is not in the catalog.
  EXPECT_EQ(wakes_, 2);
  EXPECT_EQ(parse_catalog(os::read_file(folder_ / "catalog.json").value_or(""))->version, "14.2.1");
  EXPECT_EQ(os::read_file(folder_ / "Ahri.png").value_or(""), "ahri-png");
  EXPECT_FALSE(fs::exists(folder_ / "MonkeyKing.png"));
  EXPECT_FALSE(fs::exists(folder_ / "MonkeyKing.part"));
  // The one hit shows that the picture was asked for, so its absence on disk comes from the empty
  // reply and not from a skipped request.
  EXPECT_EQ(server_.hits("/cdn/14.2.1/img/champion/MonkeyKing.png"), 1);

  Portraits portraits = lookups();
  EXPECT_EQ(portraits.portrait_file("  Ahri "), folder_ / "Ahri.png");
  // Names match by exact case once the blanks around them are trimmed.
  EXPECT_FALSE(portraits.portrait_file("ahri"));
  // Wukong has an id in the catalog by now, but without a file there is no path to return.
  EXPECT_FALSE(portraits.portrait_file("Wukong"));
  // The lookup asks for the file at its pixel size: 24 points at scale 2.
  std::optional<tarn::CachedImage> image = portraits.lookup("Ahri", 24.0f, 2.0f);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->entry->key, tarn::file_image_key(folder_ / "Ahri.png", 48));
  EXPECT_FALSE(portraits.lookup("Wukong", 24.0f, 2.0f));
}

// Three lookups of a missing name, all made before the loader runs, lead to a single request.
TEST_F(PortraitsTest, EachNameIsQueuedOncePerRun) {
  run([](Portraits& portraits) {
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(portraits.portrait_file("Ahri"));
  });
  EXPECT_EQ(server_.hits("/cdn/14.2.1/img/champion/Ahri.png"), 1);
}

TEST_F(PortraitsTest, ACachedCatalogAndPortraitAreUsedAsTheyAre) {
  std::ofstream(folder_ / "catalog.json")
      << R"({"version":"13.1.1","ids":{"Ahri":"Ahri","Wukong":"MonkeyKing"}})";
  std::ofstream(folder_ / "Ahri.png") << "old-ahri";
  run([](Portraits& portraits) {
    // Ahri's file is already there, but the slot stays empty until the loader has read the
    // catalog, so the name can't be resolved yet.
    EXPECT_FALSE(portraits.portrait_file("Ahri"));
    portraits.request("Ahri");
  });
  // A readable catalog on disk is enough: the version list isn't fetched, although the server
  // offers a newer version.
  EXPECT_EQ(server_.hits("/api/versions.json"), 0);
  EXPECT_EQ(server_.hits("/cdn/14.2.1/img/champion/Ahri.png"), 0);
  EXPECT_EQ(os::read_file(folder_ / "Ahri.png").value_or(""), "old-ahri");
  // The same name resolves now because the run has put the cached catalog into the slot.
  EXPECT_EQ(lookups().portrait_file("Ahri"), folder_ / "Ahri.png");
}

TEST_F(PortraitsTest, AnUnreadableCatalogIsReplacedAndAnEmptyOneKept) {
  std::ofstream(folder_ / "catalog.json") << "{broken";
  run([](Portraits&) {});
  EXPECT_EQ(parse_catalog(os::read_file(folder_ / "catalog.json").value_or(""))->version, "14.2.1");

  // The old slot still holds the downloaded catalog, where Ahri has an id. A new one makes the
  // second run depend on the file written next.
  slot_ = std::make_shared<CatalogSlot>();
  std::ofstream(folder_ / "catalog.json") << R"({"version":"14.2.1","ids":{}})";
  run([](Portraits& portraits) { EXPECT_FALSE(portraits.portrait_file("Ahri")); });
  EXPECT_FALSE(lookups().portrait_file("Ahri"));
  // A catalog without ids is still valid, so it isn't downloaded again, and a name it lacks causes
  // no request.
  EXPECT_EQ(server_.hits("/cdn/14.2.1/img/champion/Ahri.png"), 0);
}

// One version list is empty and the other isn't JSON. Either way no version is known, so neither
// the champion list nor a portrait can be asked for.
TEST_F(PortraitsTest, WithoutAChampionListEveryNameIsDropped) {
  for (const char* versions : {"[]", "nonsense"}) {
    server_.serve("/api/versions.json", {.body = versions});
    slot_ = std::make_shared<CatalogSlot>();
    ::testing::internal::CaptureStderr();
    run([](Portraits& portraits) { EXPECT_FALSE(portraits.portrait_file("Ahri")); });
    // The exact match also checks that the message is printed once, with nothing else beside it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "champion list unavailable; drawing initials instead\n");
    // No file is left behind that a later run would take for a cached catalog.
    EXPECT_FALSE(fs::exists(folder_ / "catalog.json"));
    EXPECT_EQ(server_.hits("/cdn/14.2.1/img/champion/Ahri.png"), 0);
  }
}

TEST_F(PortraitsTest, IdsFromTheNetworkNeverNameAnotherFolder) {
  server_.serve("/cdn/14.2.1/data/en_US/champion.json",
                {.body = R"({"data":{"../../escape":{"name":"Sneaky"}}})"});
  // With its slashes replaced by underscores, "../../escape" becomes ".._.._escape", a single file
  // name. The same form appears in the request and on disk.
  server_.serve("/cdn/14.2.1/img/champion/.._.._escape.png", {.body = "png"});
  run([](Portraits& portraits) { portraits.request("Sneaky"); });
  EXPECT_EQ(os::read_file(folder_ / ".._.._escape.png").value_or(""), "png");
  EXPECT_FALSE(fs::exists(home_ / "escape.png"));
}

TEST(StartPortraits, TheThreadWakesTheUiOnceAPortraitIsSaved) {
  testing::TempFolder home;
  testing::HttpsFixture server;
  server.serve("/api/versions.json", {.body = R"(["14.2.1"])"});
  server.serve("/cdn/14.2.1/data/en_US/champion.json", {.body = kChampions});
  server.serve("/cdn/14.2.1/img/champion/Ahri.png", {.body = "ahri-png"});
  // The three variables are set before the thread starts, as they steer its certificate check, its
  // cache folder and the service it asks.
  testing::ScopedEnv trust("SSL_CERT_FILE", server.ca_file().native());
  testing::ScopedEnv cache("XDG_CACHE_HOME", home.path().native());
  testing::ScopedEnv service("MORVEX_STATIC_DATA_URL", server.base_url() + "/");

  // Counted under a mutex because the wakes come from the loader's thread. The callback holds its
  // own shared pointer, so the counter lives as long as the callback does.
  struct Wakes {
    std::mutex mutex;
    std::condition_variable woke;
    int count = 0;
  };
  auto wakes = std::make_shared<Wakes>();
  // Waiting for a total rather than for the next signal means that a wake arriving before the wait
  // still counts. After ten seconds it gives up and returns false.
  auto wait_for = [&](int count) {
    std::unique_lock lock(wakes->mutex);
    return wakes->woke.wait_for(lock, 10s, [&] { return wakes->count >= count; });
  };
  // As a window does once its first frame is shown, which the catalog's
  // download waits for.
  tarn::signal_first_frame_shown();
  auto portraits = start_portraits([wakes] {
    std::lock_guard lock(wakes->mutex);
    ++wakes->count;
    wakes->woke.notify_all();
  });
  ASSERT_TRUE(wait_for(1));
  // The first wake announced the catalog only. This lookup finds no file and queues the name,
  // which is what leads to the second wake.
  EXPECT_FALSE(portraits->portrait_file("Ahri"));
  ASSERT_TRUE(wait_for(2));
  EXPECT_EQ(portraits->portrait_file("Ahri"), home / "Morvex/Morvex/cache/portraits/Ahri.png");
  portraits.reset();
}

}  // namespace
}  // namespace morvex
