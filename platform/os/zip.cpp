/*
 * Unpacks a ZIP archive into a folder through libzip, one entry at a time in index order, and
 * stops at the first failure. Each entry's name and type are checked before its path is built;
 * then its folders are made and its bytes are copied through a fixed buffer. One running byte
 * count is shared by all entries, so the total limit spans the archive. Every failure comes back
 * as a stage and a reason, and the handles are closed by their owners on each return.
 */
#include "platform/os/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/os/error.h"
#include "platform/os/fd.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// Discarding closes the archive without writing anything back to it.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::unexpected<UnzipError> fail(UnzipStage stage, std::string reason) {
  return std::unexpected(UnzipError{stage, std::move(reason)});
}

// A name that stays below the folder: relative, and no component that
// climbs out of it.
bool safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  // The bound includes name.size() so that an empty last component ends the loop normally. For
  // "a/.." the components are "a" at 0 and ".." at 2, which is refused; "..a" passes, since only a
  // whole component counts.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool is_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  // Entries made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 shifts to 0xA1FF,
  // whose type bits 0xA000 mean a symbolic link.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1 << 20;
  // Exact multiples read as MiB: 268435456 gives "256 MiB", while 1500000 gives "1500000 bytes".
  if (bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  return fmt::format("{} bytes", bytes);
}

// Bytes written so far, against the limits.
struct Budget {
  const UnzipLimits& limits;
  std::uint64_t total = 0;
};

std::expected<void, UnzipError> write_entry(zip_t* archive, zip_uint64_t index,
                                            const fs::path& target, std::string_view name,
                                            Budget& budget) {
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(UnzipStage::Extract, zip_strerror(archive));
  // A name that occurs twice truncates the earlier file, so the later entry wins. O_NOFOLLOW makes
  // the open fail when the last path component is a symbolic link.
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out.valid()) {
    return fail(UnzipStage::Extract, fmt::format("{}: {}", target.native(), error_text(errno)));
  }
  char buffer[64 * 1024];
  std::uint64_t written_here = 0;
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
    if (n < 0) return fail(UnzipStage::Extract, zip_file_strerror(entry.get()));
    if (n == 0) return {};
    written_here += static_cast<std::uint64_t>(n);
    budget.total += static_cast<std::uint64_t>(n);
    // Both limits are tested before the chunk is written, so the chunk that crosses one never
    // reaches the disk. Unpacking to exactly the limit is allowed.
    if (written_here > budget.limits.max_entry) {
      return fail(UnzipStage::Extract, fmt::format("{}: the entry unpacks to more than {}", name,
                                                   size_text(budget.limits.max_entry)));
    }
    if (budget.total > budget.limits.max_total) {
      return fail(UnzipStage::Extract, fmt::format("the archive unpacks to more than {}",
                                                   size_text(budget.limits.max_total)));
    }
    // write may take fewer bytes than asked, so the rest is offered again from where it stopped.
    for (zip_int64_t done = 0; done < n;) {
      ssize_t written = ::write(out.get(), buffer + done, static_cast<std::size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return fail(UnzipStage::Extract, error_text(errno));
      done += written;
    }
  }
}

}  // namespace

std::expected<void, UnzipError> unzip_into(const fs::path& archive_path, const fs::path& folder,
                                           const UnzipLimits& limits) {
  // "e": the descriptor is closed on exec, so no child inherits it.
  FILE* file = std::fopen(archive_path.c_str(), "rbe");
  if (file == nullptr) return fail(UnzipStage::Open, error_text(errno));

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  // Without a source nothing else owns the file, so it is closed here; once created, the source
  // closes it.
  if (source == nullptr) {
    ::fclose(file);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(UnzipStage::Open, reason);
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    // A failed open leaves the source with the caller, while a successful one hands it to the
    // archive.
    zip_source_free(source);
    // The message belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(UnzipStage::Read, reason);
  }
  zip_error_fini(&error);

  Budget budget{limits};
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* raw_name = zip_get_name(archive.get(), index, 0);
    if (raw_name == nullptr) return fail(UnzipStage::Extract, zip_strerror(archive.get()));
    std::string_view name(raw_name);
    if (!safe_entry_name(name)) {
      return fail(UnzipStage::Extract, fmt::format("{}: the entry leaves the folder", name));
    }
    if (is_link(archive.get(), index)) {
      return fail(UnzipStage::Extract, fmt::format("{}: the entry is a link", name));
    }
    fs::path target = folder / fs::path(name).relative_path();
    std::error_code failed;
    // back() needs a non-empty name, which safe_entry_name has ensured. A trailing slash marks a
    // folder entry, which has no bytes to write.
    if (name.back() == '/') {
      fs::create_directories(target, failed);
      if (failed) return fail(UnzipStage::Extract, failed.message());
      continue;
    }
    // An archive may list "a/b.txt" without an entry for "a/", or before it; a folder that already
    // exists is no error.
    fs::create_directories(target.parent_path(), failed);
    if (failed) return fail(UnzipStage::Extract, failed.message());
    if (auto written = write_entry(archive.get(), index, target, name, budget); !written) {
      return written;
    }
  }
  return {};
}

}  // namespace os
