/*
 * Builds an archive through libzip, which gathers the entries first and writes the file only at
 * the final close.
 */
#include "testing/zip_fixture.h"

#include <zip.h>

#include "base/fatal.h"

namespace testing {

void write_zip(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) base::fatal("test ZIP: open");
  for (const ZipFixtureEntry& entry : entries) {
    zip_int64_t index = -1;
    if (entry.name.ends_with('/')) {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The source borrows the entry's bytes (last argument 0) and zip_close reads them, so
      // `entries` must stay unchanged until then.
      zip_source_t* source =
          zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
      if (source == nullptr) base::fatal("test ZIP: source");
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // A successful add hands the source to the archive; after a failed one it is still ours to
      // free.
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) base::fatal("test ZIP: add");
    // The mode goes in the upper 16 bits: 0120777, a link, becomes 0xA1FF0000.
    if (entry.unix_mode != 0 &&
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, entry.unix_mode << 16) != 0) {
      base::fatal("test ZIP: attributes");
    }
  }
  if (zip_close(archive) != 0) base::fatal("test ZIP: close");
}

}  // namespace testing
