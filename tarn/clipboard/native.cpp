/*
 * Carries clipboard content to and from the X11 selection. A write turns the content into named
 * targets, takes ownership of the selection with them and keeps a copy in `offered`. While the
 * selection is still owned, general reads are answered from that copy; otherwise the owner's
 * target list is fetched and the best target it names is read. Without a connection, writes and
 * clears return an error, reads give nothing and the sequence is 0. The ownership steps reach all
 * this through a backend made for each call.
 */
#include "tarn/clipboard/native.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "base/secret.h"
#include "base/utf8.h"
#include "platform/wsys/uri_list.h"
#include "tarn-image/png/png.h"
#include "tarn/clipboard/html.h"

namespace tarn {
namespace {

constexpr std::string_view kUtf8 = "UTF8_STRING";
constexpr std::string_view kPlainUtf8 = "text/plain;charset=utf-8";
constexpr std::string_view kLatin1 = "STRING";
constexpr std::string_view kHtml = "text/html";
constexpr std::string_view kPng = "image/png";
constexpr std::string_view kUriList = "text/uri-list";
constexpr std::string_view kGnomeFiles = "x-special/gnome-copied-files";
// The hint clipboard managers honour by keeping the text out of their
// history (KDE's Klipper, and the managers that follow it).
constexpr std::string_view kPasswordHint = "x-kde-passwordManagerHint";

wsys::SelectionTarget target(std::string_view name, std::string data) {
  return {std::string(name), std::make_shared<const std::string>(std::move(data))};
}

void add_text_targets(std::vector<wsys::SelectionTarget>& targets, const std::string& text) {
  targets.push_back(target(kUtf8, text));
  targets.push_back(target(kPlainUtf8, text));
  // STRING is Latin-1 by X11 convention, so the text is converted for it while the other two
  // targets carry the UTF-8 unchanged.
  targets.push_back(target(kLatin1, wsys::latin1_from_utf8(text)));
}

// The files' final paths; those that cannot be resolved are left out.
std::vector<std::filesystem::path> resolved(const std::vector<std::filesystem::path>& files) {
  std::vector<std::filesystem::path> out;
  for (const std::filesystem::path& f : files) {
    // With an error code, a missing file is reported here instead of thrown, so one bad path does
    // not lose the others.
    std::error_code error;
    std::filesystem::path p = std::filesystem::canonical(f, error);
    if (!error) out.push_back(std::move(p));
  }
  return out;
}

// Decodes the PNG and encodes it anew, so the bytes offered come from our own encoder. Nothing
// when there is no PNG or either step fails.
std::optional<std::vector<std::uint8_t>> fresh_png(const ClipboardImage& image) {
  if (!image.png) return std::nullopt;
  base::Result<RgbaImage> decoded = decode_png_bytes(std::span(*image.png));
  if (!decoded) return std::nullopt;
  base::Result<std::vector<std::uint8_t>> encoded = write_png(*decoded);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

bool offers(const std::vector<std::string>& targets, std::string_view name) {
  return std::find(targets.begin(), targets.end(), name) != targets.end();
}

// The bytes as text: themselves when they are UTF-8, else repaired, the
// bytes wiped.
std::string utf8_text(std::string bytes) {
  if (base::is_valid_utf8(bytes)) return bytes;
  std::string text = base::utf8_lossy(bytes);
  base::wipe_secret_buffer(bytes);
  return text;
}

// Tries the UTF-8 targets before Latin-1, which can hold far fewer characters. A target that is
// offered but cannot be read does not end the search; the next one is tried.
std::optional<std::string> text_of(wsys::XSelection& x, const std::vector<std::string>& targets) {
  for (const std::string_view name : {kUtf8, kPlainUtf8}) {
    if (!offers(targets, name)) continue;
    if (std::optional<std::string> bytes = x.read(name)) return utf8_text(std::move(*bytes));
  }
  if (offers(targets, kLatin1)) {
    if (std::optional<std::string> bytes = x.read(kLatin1)) return wsys::utf8_from_latin1(*bytes);
  }
  return std::nullopt;
}

// The first list that can be read decides, even if it yields no files. The GNOME target is used
// only when the URI list is not offered or its read fails.
std::vector<std::filesystem::path> files_of(wsys::XSelection& x,
                                            const std::vector<std::string>& targets) {
  if (offers(targets, kUriList)) {
    if (std::optional<std::string> bytes = x.read(kUriList))
      return wsys::uri_list::read_uri_list(*bytes);
  }
  if (offers(targets, kGnomeFiles)) {
    if (std::optional<std::string> bytes = x.read(kGnomeFiles))
      return wsys::uri_list::read_gnome_copied_files(*bytes);
  }
  return {};
}

std::optional<ClipboardImage> image_of(wsys::XSelection& x,
                                       const std::vector<std::string>& targets) {
  if (!offers(targets, kPng)) return std::nullopt;
  std::optional<std::string> bytes = x.read(kPng);
  if (!bytes) return std::nullopt;
  return png_image_from_bytes(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

// HTML of exactly the limit still passes; anything longer is dropped whole, not cut.
bool usable_html(const std::optional<std::string>& html) {
  return html && !html->empty() && html->size() <= kPastedHtmlLimit;
}

// What this thread's own offer yields to a read in `mode`.
std::optional<PasteContent> own_read(const ClipboardContent& offered, PasteMode mode) {
  // A copy with files or an image but no text gives a plain read nothing.
  if (mode == PasteMode::Plain) {
    if (offered.text.empty()) return std::nullopt;
    PasteContent content;
    content.text = offered.text;
    return content;
  }
  std::optional<PasteContent> content = paste_content_copy(&offered, mode == PasteMode::Media);
  if (!content) return std::nullopt;
  // The memory clipboard's own text never reaches the system clipboard.
  content->extra.reset();
  content->own = false;
  // Tested after `extra` is dropped, since that may have been all the content held.
  if (content->empty()) return std::nullopt;
  return content;
}

}  // namespace

std::string clipboard_error::other(std::string_view description) {
  return "Unknown error while interacting with the clipboard: " + std::string(description);
}

// A failed open is not reported here: `x` stays null, and the other functions test for that.
NativeClipboard open_native_clipboard() {
  NativeClipboard native;
  if (base::Result<std::unique_ptr<wsys::XSelection>> x = wsys::XSelection::open())
    native.x = std::move(*x);
  return native;
}

// Offers one kind of content, chosen in the order secret, files, image, text. Content with both
// files and text, for example, yields the two file targets and no text target.
base::Result<std::vector<wsys::SelectionTarget>> clipboard_offer(const ClipboardContent& content) {
  std::vector<wsys::SelectionTarget> targets;
  // Text due to be cleared goes out with the hint and nothing else; any files, image or HTML
  // beside it are withheld.
  if (content.clear_after) {
    add_text_targets(targets, content.text);
    targets.push_back(target(kPasswordHint, "secret"));
    return targets;
  }
  if (!content.files.empty()) {
    const std::vector<std::filesystem::path> files = resolved(content.files);
    // Fails only when no path resolves. If one of three files is missing, the other two are
    // offered.
    if (files.empty()) return base::err(std::string(clipboard_error::kConversion));
    targets.push_back(target(kUriList, wsys::uri_list::write_uri_list(files)));
    targets.push_back(target(kGnomeFiles, wsys::uri_list::write_gnome_copied_files(files)));
    return targets;
  }
  if (content.image) {
    // An image that gives no PNG falls through to the text targets below.
    if (std::optional<std::vector<std::uint8_t>> png = fresh_png(*content.image)) {
      targets.push_back(target(kPng, std::string(png->begin(), png->end())));
      return targets;
    }
  }
  add_text_targets(targets, content.text);
  // X11's text/html carries the fragment itself, without a header.
  if (content.html) targets.push_back(target(kHtml, *content.html));
  return targets;
}

base::Result<void> write_clipboard(NativeClipboard& native, const ClipboardContent& content) {
  if (!native.x) return base::err(std::string(clipboard_error::kNotSupported));
  // An error here returns before ownership is touched, so an earlier offer and its copy stay in
  // place.
  std::vector<wsys::SelectionTarget> targets = TRY(clipboard_offer(content));
  if (base::Result<void> owned = native.x->own(std::move(targets)); !owned) {
    // Without the old copy, later reads cannot answer with content from before the failed write.
    native.offered.reset();
    return base::err(clipboard_error::other(owned.error()));
  }
  // Stored only once ownership is taken, because reads trust this copy whenever the selection is
  // owned.
  native.offered = content;
  // Only the ownership record tracks the copy's outcome, and weakly.
  native.offered->outcome.reset();
  return {};
}

std::optional<std::string> read_clipboard_text(NativeClipboard& native) {
  if (!native.x) return std::nullopt;
  // Returns the offered text even when it is empty, where a plain `read_clipboard` would give
  // nothing.
  if (native.offered && native.x->owned()) return native.offered->text;
  const std::optional<std::vector<std::string>> targets = native.x->read_targets();
  if (!targets) return std::nullopt;
  return text_of(*native.x, *targets);
}

std::optional<std::string> read_clipboard_html(NativeClipboard& native) {
  if (!native.x) return std::nullopt;
  // Asks for the target directly, without consulting the target list or our own copy.
  std::optional<std::string> bytes = native.x->read(kHtml);
  if (!bytes) return std::nullopt;
  return clipboard_html::extract_html_fragment(*bytes);
}

// Gathers whatever the owner offers, each part on its own, so a failed image read still leaves the
// text. Files and image are fetched only when media is wanted.
std::optional<PasteContent> read_clipboard_for_paste(NativeClipboard& native, bool include_media) {
  if (!native.x) return std::nullopt;
  const std::optional<std::vector<std::string>> targets = native.x->read_targets();
  if (!targets) return std::nullopt;
  PasteContent content;
  std::optional<std::string> text = text_of(*native.x, *targets);
  std::optional<std::string> html;
  if (offers(*targets, kHtml)) html = read_clipboard_html(native);
  if (usable_html(html)) content.html = std::move(html);
  if (include_media) {
    content.image = image_of(*native.x, *targets);
    content.files = files_of(*native.x, *targets);
  }
  // Tests whether text was read, not whether it has characters: an owner offering an empty text
  // still gives a result.
  if (!text && !content.html && !content.image && content.files.empty()) return std::nullopt;
  if (text) content.text = std::move(*text);
  return content;
}

std::optional<PasteContent> read_clipboard(NativeClipboard& native, PasteMode mode) {
  if (!native.x) return std::nullopt;
  if (native.offered && native.x->owned()) return own_read(*native.offered, mode);
  // The selection is no longer ours, so the copy is dropped and the calls below read from the
  // present owner.
  native.offered.reset();
  if (mode == PasteMode::Plain) {
    std::optional<std::string> text = read_clipboard_text(native);
    if (!text) return std::nullopt;
    PasteContent content;
    content.text = std::move(*text);
    return content;
  }
  return read_clipboard_for_paste(native, mode == PasteMode::Media);
}

base::Result<void> clear_clipboard(NativeClipboard& native) {
  if (!native.x) return base::err(std::string(clipboard_error::kNotSupported));
  // Dropped before disowning, so the copy is gone even if that fails.
  native.offered.reset();
  if (base::Result<void> cleared = native.x->disown(); !cleared)
    return base::err(clipboard_error::other("failed to clear clipboard"));
  return {};
}

std::uint64_t clipboard_sequence(const NativeClipboard& native) {
  return native.x ? native.x->sequence() : 0;
}

// The backend ends with the call, so what must last from one job to the next is kept in `record`
// and `native`.
void native_clipboard_job(ClipboardOwnership& record, NativeClipboard& native,
                          clipboard::ClipboardJob job) {
  NativeBackend backend(native);
  clipboard_job(record, backend, std::move(job));
}

void native_ownership_tick(ClipboardOwnership& record, NativeClipboard& native,
                           std::chrono::steady_clock::time_point now) {
  NativeBackend backend(native);
  ownership_tick(record, backend, now);
}

void native_clear_if_ours(ClipboardOwnership& record, NativeClipboard& native) {
  NativeBackend backend(native);
  clear_if_ours(record, backend);
}

}  // namespace tarn
