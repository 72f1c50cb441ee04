/*
 * Drives the folder dialog against a fake desktop portal on a private message bus. A test opens a
 * request on a slot, lets the fake portal respond, then polls the slot until an answer lands in a
 * shared, locked list. The cases cover the call the portal receives, how its response codes and
 * URIs become results, and what happens when the slot is destroyed, the portal is absent or too
 * old, or there is nothing to open. The last test checks URI decoding on its own.
 */
#include "tarn/file_dialog/file_dialog.h"

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "testing/fake_portal.h"
#include "testing/private_bus.h"
#include "testing/wait_until.h"

namespace tarn::file_dialog {
namespace {

PendingFileDialog folder_request() {
  FileDialogRequest request;
  request.title = "Choose the output folder";
  request.start_dir = "/home/u/Videos";
  // The 7 is the request's id; `ask` checks that the answer comes back addressed to it.
  return PendingFileDialog{7, FileDialogKind::Folder, std::move(request)};
}

// The slot's answers, as the runtime would receive them.
struct Answers {
  std::mutex mutex;
  std::vector<std::pair<std::uint64_t, FileDialogResult>> seen;
  std::atomic<int> wakes = 0;

  // The returned function captures `this`, so it must not be called after these answers are gone.
  DeliverFileDialog deliver() {
    return [this](std::uint64_t target, FileDialogResult result) {
      std::lock_guard lock(mutex);
      seen.emplace_back(target, std::move(result));
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return seen.size();
  }
};

struct FolderDialog : ::testing::Test {
  FolderDialog() { bus.export_as(os::bus::BusKind::Session); }

  // Opens the folder request, then polls as the host would after each wake.
  FileDialogResult ask(FileDialogSlot& slot, const std::function<void()>& answer) {
    std::optional<PendingFileDialog> pending = folder_request();
    // Hands the request over once: the exchange leaves `pending` empty, so a second take gets
    // nothing.
    auto take = [&] { return std::exchange(pending, std::nullopt); };
    file_dialog_open(slot, take, 0x3a00007u, answers.deliver());
    answer();
    ::testing::wait_until([&] {
      // Polling is what moves a finished result into `answers`, so it has to be repeated inside
      // the wait and not done once after it.
      file_dialog_poll(slot, answers.deliver());
      return answers.count() > 0;
    });
    std::lock_guard lock(answers.mutex);
    // Reached when the wait runs out. Returning a failure here keeps `front()` from being called
    // on an empty vector, and its reason matches none that the tests expect.
    if (answers.seen.empty()) return FileDialogFailed{"no answer"};
    EXPECT_EQ(answers.seen.front().first, 7u);
    return answers.seen.front().second;
  }

  ::testing::PrivateBus bus;
  Answers answers;
};

struct PortalCase : FolderDialog {
  ::testing::FakePortal portal{bus, 4};
  // Declared after `portal`, so the slot is destroyed first, while the portal and the base's bus
  // and answers still exist. Its wake callback counts into those answers.
  FileDialogSlot slot{[this] { ++answers.wakes; }};

  void respond_when_asked(std::uint32_t code, std::vector<std::string> uris) {
    // A failed assertion returns from this helper only; the test itself carries on and then sees
    // the result `ask` gives.
    ASSERT_TRUE(::testing::wait_until([&] { return !portal.calls().empty(); }));
    ASSERT_TRUE(portal.respond(code, uris));
  }
};

TEST_F(PortalCase, AsksForAFolderUnderTheWindowAndDecodesTheAnswer) {
  FileDialogResult result = ask(slot, [&] { respond_when_asked(0, {"file:///home/u/a%20b"}); });
  const auto* path = std::get_if<std::filesystem::path>(&result);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "/home/u/a b");
  EXPECT_GE(answers.wakes, 1);

  auto calls = portal.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "OpenFile");
  // The window id passed as 0x3a00007 appears in lowercase hex without a 0x prefix.
  EXPECT_EQ(calls[0].parent, "x11:3a00007");
  EXPECT_EQ(calls[0].title, "Choose the output folder");
  EXPECT_TRUE(calls[0].directory);
  // The folder travels as bytes with a closing NUL. The path has 14 characters, so the explicit
  // length 15 keeps the NUL, which a plain C string constructor would drop.
  EXPECT_EQ(calls[0].current_folder, std::string("/home/u/Videos\0", 15));
  EXPECT_TRUE(calls[0].handle_token.starts_with("tarn"));
  EXPECT_FALSE(slot.running());
}

TEST_F(PortalCase, AnswersOtherThanAFileAreCancelledOrFailed) {
  struct Case {
    std::uint32_t code;
    std::vector<std::string> uris;
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {1, {}, std::nullopt},
      {2, {}, "the portal answered 2"},
      {0, {"https://example.com/x"}, "not a local file: https://example.com/x"},
      {0, {}, "the portal answered no file"},
  };
  for (const Case& c : cases) {
    // `ask` returns the first answer in the list, so one left over from the previous case would be
    // taken for this one's.
    answers.seen.clear();
    // The fake portal keeps its calls across cases. Waiting for more than this count ensures the
    // response goes to the new request and not to an earlier one.
    const std::size_t asked = portal.calls().size();
    FileDialogResult result = ask(slot, [&] {
      ASSERT_TRUE(::testing::wait_until([&] { return portal.calls().size() > asked; }));
      ASSERT_TRUE(portal.respond(c.code, c.uris));
    });
    if (!c.failure) {
      EXPECT_TRUE(std::holds_alternative<FileDialogCancelled>(result));
    } else {
      const auto* failed = std::get_if<FileDialogFailed>(&result);
      ASSERT_TRUE(failed) << *c.failure;
      EXPECT_EQ(failed->reason, *c.failure);
    }
  }
}

TEST_F(PortalCase, AReleasedSlotClosesItsRequestAndDeliversNothing) {
  std::optional<PendingFileDialog> pending = folder_request();
  {
    // The inner scope ends the slot's life while its request is still unanswered, which is what
    // makes the close call happen.
    FileDialogSlot released([] {});
    file_dialog_open(
        released, [&] { return std::exchange(pending, std::nullopt); }, 1u, answers.deliver());
    ASSERT_TRUE(::testing::wait_until([&] { return !portal.calls().empty(); }));
  }
  ASSERT_TRUE(::testing::wait_until([&] { return !portal.closed().empty(); }));
  EXPECT_EQ(portal.closed()[0], portal.calls()[0].handle);
  EXPECT_EQ(answers.count(), 0u);
}

TEST_F(FolderDialog, NoPortalOrAnOldOneFails) {
  // The fixture starts no portal, so the first `ask` meets a bus where the service has no owner.
  FileDialogSlot slot([] {});
  FileDialogResult none = ask(slot, [] {});
  const auto* failed = std::get_if<FileDialogFailed>(&none);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->reason.starts_with("org.freedesktop.DBus.Error.ServiceUnknown: "))
      << failed->reason;

  ::testing::FakePortal old(bus, 2);
  answers.seen.clear();
  FileDialogResult refused = ask(slot, [] {});
  failed = std::get_if<FileDialogFailed>(&refused);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason,
            "the portal's file chooser is version 2; picking a folder needs version 3");
  // The version is checked before the dialog is requested, so the old portal never gets an
  // OpenFile call.
  EXPECT_TRUE(old.calls().empty());
}

TEST(FileDialogSlotTest, OpensNothingWithoutAWindowOrARequest) {
  FileDialogSlot slot([] {});
  int taken = 0;
  auto take = [&] {
    ++taken;
    return std::optional<PendingFileDialog>();
  };
  EXPECT_FALSE(file_dialog_open(slot, take, std::nullopt, [](std::uint64_t, FileDialogResult) {}));
  // Without a window the request must not be taken, since a taken request would be lost to a later
  // attempt. With a window, `take` runs once and its empty result opens nothing.
  EXPECT_EQ(taken, 0);
  EXPECT_FALSE(file_dialog_open(slot, take, 1u, [](std::uint64_t, FileDialogResult) {}));
  EXPECT_EQ(taken, 1);
  EXPECT_FALSE(slot.running());
  EXPECT_FALSE(file_dialog_poll(slot, [](std::uint64_t, FileDialogResult) {}));
}

TEST(FileDialogUriTest, OnlyLocalFileUrisArePaths) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // Percent escapes decode to bytes, so %C3%A9 becomes the UTF-8 "é", while the cut-off "%2" stays
  // as written. An encoded NUL makes the whole URI no path, and of the hosts only an empty one or
  // localhost counts as local.
  const Case cases[] = {
      {"file:///home/u/a%20b", "/home/u/a b"},
      {"file://localhost/tmp/%C3%A9", "/tmp/é"},
      {"file:///odd%2", "/odd%2"},
      {"file:///nul%00byte", std::nullopt},
      {"file://other-host/tmp", std::nullopt},
      {"https://example.com/", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(local_path_of_uri(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace tarn::file_dialog
