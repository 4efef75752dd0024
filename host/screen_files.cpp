#include "host/screen_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/screen_page.h"
#include "host/screen_text.h"

namespace host {
namespace {

bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
  const std::string partial = path + ".part";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) {
    error = partial + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool can_save_into(const std::string& directory, unsigned host_pid, std::string& error) {
  const std::string probe = directory + "/.probe-" + std::to_string(host_pid);
  if (!write_whole_file(probe, std::string(kProbeBytes, ' '), error)) return false;
  std::remove(probe.c_str());
  return true;
}

std::string save_screen(const std::string& directory, const std::string& prefix, int number,
                        const ReceivedScreen& screen, unsigned pid, std::string& error) {
  const std::string base = directory + "/" + prefix + "-" + std::to_string(number);
  if (!write_whole_file(base + ".txt", plain_text(screen), error) ||
      !write_whole_file(base + ".ansi", ansi_text(screen), error) ||
      !write_whole_file(base + ".html", html_page(screen, pid), error) ||
      !write_whole_file(base + ".info", record_text(screen, pid), error))
    return "";
  return base;
}

}  // namespace host
