/*
 * Talks to a package server over HTTP: it lists packages, reads a package's extension list and
 * latest version, and downloads files. Text answers go through get_text, which reads the whole
 * body under text_body_limit. Files go through fetch_body, which streams into a BodySink: into
 * memory under that same limit, or into the caller's sink with no limit. Every address starts from
 * the base given to the constructor, and one HttpClient, made once there, serves every request.
 */
#include "package/source/web_package_source.hpp"

#include "io/console.hpp"
#include "io/path.hpp"
#include "package/manifest/manifest_names.hpp"
#include "package/source/source_paths.hpp"
#include "util/strings.hpp"

namespace norvane {

namespace {

// A source cannot work without a client, so a failure ends the process instead of returning an
// error.
HttpClient make_client() {
  auto client = HttpClient::create({});
  if (!client) fatal("Can’t create the HTTP client: " + client.error().debug());
  return std::move(*client);
}

// Bytes as text; what is not UTF-8 becomes U+FFFD.
std::string lossy_text(const Bytes& bytes) {
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Valid UTF-8 is kept byte for byte; otherwise the round trip through UTF-16 does the replacing.
  if (is_valid_utf8(raw)) return std::string(raw);
  return to_utf8(to_utf16(raw));
}

Error status_error(std::uint32_t status, const std::string& url) {
  // Every non-2xx status, server errors included, is reported with kind NotFound.
  return Error::io(IoKind::NotFound, "HTTP status " + std::to_string(status) + " for " + url);
}

bool success_status(std::uint32_t status) { return status >= 200 && status <= 299; }

// A base address ending in "/" takes the parts after it without another one.
std::string joined(const std::string& base, std::string_view rest) {
  // For the rest "x", the base "b/" and the base "b" both give "b/x".
  if (!base.empty() && base.back() == '/') return base + std::string(rest);
  return base + "/" + std::string(rest);
}

}  // namespace

std::optional<std::string> content_disposition_file_name(std::string_view value) {
  // For `attachment; filename="a.zip"`, the trimmed second piece gives "a.zip". The match is
  // case-sensitive, so `FILENAME=` and `filename*=` pieces are skipped, and a value made only of
  // quotes gives an empty name rather than nothing.
  for (const std::string& raw : split(value, ';')) {
    std::string_view piece = trim_white_space(raw);
    constexpr std::string_view key = "filename=";
    if (!piece.starts_with(key)) continue;
    std::string_view name = trim_white_space(piece.substr(key.size()));
    while (!name.empty() && name.front() == '"') name.remove_prefix(1);
    while (!name.empty() && name.back() == '"') name.remove_suffix(1);
    return std::string(name);
  }
  return std::nullopt;
}

WebPackageSource::WebPackageSource(std::string base) : base_(std::move(base)), client_(make_client()) {}

Result<std::string> WebPackageSource::get_text(const std::string& url) {
  auto whole = client_.get_whole(url, text_body_limit);
  if (!whole) return fail(whole.error());
  if (!success_status(whole->response.status)) return fail(status_error(whole->response.status, url));
  // An incomplete body yields an empty text rather than an error, so a caller cannot tell it from
  // an empty answer.
  if (!whole->body_complete) return std::string();
  return lossy_text(whole->body);
}

Result<std::vector<std::filesystem::path>> WebPackageSource::list_packages(std::string_view os) {
  // The query is appended to the base as it stands: no "/" is added and `os` is not encoded.
  auto body = get_text(base_ + "?os=" + std::string(os));
  if (!body) return fail(body.error());
  std::vector<std::filesystem::path> names;
  std::vector<std::string> lines = split(*body, '\n');
  // A final line break ends the last line; it starts no empty one.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& line : lines) {
    // The answer "a\r\nb\r\n" gives the names "a" and "b": the final empty line is dropped above,
    // and each carriage return is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    names.push_back(path_from_utf8(line));
  }
  return names;
}

Result<std::vector<PackageExtensionManifest>> WebPackageSource::fetch_extensions(const std::filesystem::path& package,
                                                                                 std::string_view os,
                                                                                 Channel channel) {
  // Only the last component of `package` goes into this address, encoded as a single segment; the
  // version and file addresses encode the whole package path.
  std::string name = path_file_name(package);
  if (name.empty()) return fail(Error::io(IoKind::InvalidInput, "a package without a name has no extensions"));
  auto body = get_text(joined(base_, url_segment(name) + "/extension?os=" + std::string(os) + "&channel=" +
                                         std::string(channel_name(channel))));
  if (!body) return fail(body.error());
  auto listed = read_package_extension_list(*body);
  if (!listed) return fail(listed.error());
  std::vector<PackageExtensionManifest> extensions;
  extensions.reserve(listed->size());
  for (auto& [id, extension] : *listed) {
    // The id names a file below the package and reaches child lines: a bad
    // one is left out, the others stay offered.
    if (auto checked = check_line_value("extension id", id); !checked) {
      trace("Leaving out a listed extension of " + name + ": " + checked.error().debug());
      continue;
    }
    // The id and path come from the list key and the package name and override what the parsed
    // entry held. For the package "tool" and the id "x", the path is tool/extension/x.
    extension.id = id;
    extension.path = path_from_utf8(name) / L"extension" / path_from_utf8(id);
    extensions.push_back(std::move(extension));
  }
  return extensions;
}

Result<std::string> WebPackageSource::fetch_latest_version(const std::filesystem::path& package, std::string_view os,
                                                           Channel channel) {
  return get_text(joined(base_, path_to_url_segments(package) + "/version?os=" + std::string(os) + "&channel=" +
                                    std::string(channel_name(channel))));
}

std::string WebPackageSource::file_url(const std::filesystem::path& package, std::string_view version,
                                       const std::filesystem::path& file) const {
  // For the package "tool", the version "1.2" and the file "bin/a b.exe", the base is joined with
  // "tool/v1.2/bin/a%20b.exe".
  return joined(base_, path_to_url_segments(package) + "/v" + url_segment(version) + "/" + path_to_url_segments(file));
}

Result<FetchedFile> WebPackageSource::fetch_channel_file(const std::filesystem::path& package, std::string_view os,
                                                         Channel, std::string_view version,
                                                         const std::filesystem::path& file) {
  // The channel takes no part in the address, so this is the same request as fetch_file.
  return fetch_file(package, os, version, file);
}

Result<FetchedFile> WebPackageSource::fetch_file(const std::filesystem::path& package, std::string_view,
                                                 std::string_view version, const std::filesystem::path& file) {
  // The whole body is held in memory: only as much as a text may be.
  FetchedFile fetched;
  BodyCollector collector(fetched);
  if (auto got = fetch_body(file_url(package, version, file), text_body_limit, collector); !got)
    return fail(got.error());
  // finish runs only once the transfer has succeeded.
  collector.finish();
  return fetched;
}

VoidResult WebPackageSource::fetch_file_chunked(const std::filesystem::path& package, std::string_view,
                                                std::string_view version, const std::filesystem::path& file,
                                                BodySink& sink) {
  // With no limit, a body of any size is streamed to `sink`; bounding it is left to the sink.
  return fetch_body(file_url(package, version, file), std::nullopt, sink);
}

VoidResult WebPackageSource::fetch_body(const std::string& url, std::optional<std::uint64_t> limit, BodySink& sink) {
  std::uint64_t received = 0;
  auto response = client_.get_into(
      url,
      [&](const HttpResponse& r) -> VoidResult {
        // This header callback refuses before any body byte arrives, for a non-2xx status or an
        // announced length over the limit. An answer without Content-Length is caught only as its
        // bytes arrive.
        if (!success_status(r.status)) return fail(status_error(r.status, url));
        if (limit && r.content_length && *r.content_length > *limit) return fail(answer_too_long(url, *limit));
        std::optional<std::string> file_name;
        if (r.content_disposition) file_name = content_disposition_file_name(*r.content_disposition);
        return sink.begin(file_name, r.content_length);
      },
      HttpClient::BodyTarget{[&]() -> Result<std::span<std::uint8_t>> {
                               auto room = sink.room();
                               // Never read past the limit: one byte more is enough to refuse.
                               if (room && limit) return room->first(std::min<std::uint64_t>(room->size(), *limit - received + 1));
                               return room;
                             },
                             [&](std::size_t size) -> VoidResult {
                               received += size;
                               if (limit && received > *limit) return fail(answer_too_long(url, *limit));
                               return sink.filled(size);
                             }});
  if (!response) return fail(response.error());
  return {};
}

}  // namespace norvane
