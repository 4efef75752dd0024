#include "platform/windows/handoff/run_memory.h"

#include <windows.h>

#include <cstddef>

#include "platform/handoff_protocol.h"
#include "platform/handoff_transport.h"
#include "platform/little_endian.h"

namespace platform {
namespace {

// Call it straight after the failing call, before another one replaces the last error.
std::string failed(const char* what) {
  return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

void* in_run(std::uint32_t address) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

// An open handle to process `pid` with `access`, closed when it goes.
class RunProcess {
 public:
  RunProcess(std::uint32_t pid, DWORD access) : handle_(OpenProcess(access, FALSE, pid)) {}
  ~RunProcess() {
    if (handle_) CloseHandle(handle_);
  }
  RunProcess(const RunProcess&) = delete;
  RunProcess& operator=(const RunProcess&) = delete;
  HANDLE get() const { return handle_; }

  // A partial copy counts as a failure, though part of the buffer may then be overwritten.
  bool read(std::uint32_t address, void* into, std::size_t size) const {
    SIZE_T got = 0;
    return ReadProcessMemory(handle_, in_run(address), into, size, &got) && got == size;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// Returns 0 when the thread can't be opened, which the host's query takes to mean that the number
// is a process id.
std::uint32_t process_of_thread(std::uint32_t tid) {
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, tid);
  if (!thread) return 0;
  const DWORD pid = GetProcessIdOfThread(thread);
  CloseHandle(thread);
  return pid;
}

bool write_start_record(std::uint32_t pid, std::uint32_t address, std::uint32_t host_id,
                        std::uint32_t handle, std::string& error) {
  const RunProcess run(pid, PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION);
  if (!run.get()) {
    error = failed("OpenProcess");
    return false;
  }
  std::uint8_t record[kStartRecordSize];
  if (!run.read(address, record, sizeof record)) {
    error = failed("ReadProcessMemory of the start record");
    return false;
  }
  for (const std::uint8_t byte : record)
    if (byte != 0) {
      error = "a start record that is not zero";
      return false;
    }
  store_le32(record, host_id);
  store_le32(record + kStartRecordHandleOffset, handle);
  SIZE_T written = 0;
  if (!WriteProcessMemory(run.get(), in_run(address), record, sizeof record, &written) ||
      written != sizeof record) {
    error = failed("WriteProcessMemory of the start record");
    return false;
  }
  return true;
}

bool read_screen_records(std::uint32_t pid, std::uint32_t address,
                         std::vector<std::uint8_t>& records, std::string& error) {
  const RunProcess run(pid, PROCESS_VM_READ);
  if (!run.get()) {
    error = failed("OpenProcess");
    return false;
  }
  records.assign(kConsoleRecordSize, 0);
  if (!run.read(address, records.data(), kConsoleRecordSize)) {
    error = failed("ReadProcessMemory of the console record");
    return false;
  }
  const auto length =
      static_cast<std::int32_t>(load_le32(records.data() + kConsoleRecordLengthOffset));
  const std::uint32_t cells_address = load_le32(records.data() + kConsoleRecordCellsOffset);
  if (length < 0 ||
      static_cast<std::size_t>(length) > (kMaxScreenRecordsSize - kConsoleRecordSize) / 2) {
    error = "a console record announcing " + std::to_string(length) + " units of cells";
    return false;
  }
  const std::size_t cells_size = 2 * static_cast<std::size_t>(length);
  records.resize(kConsoleRecordSize + cells_size);
  if (cells_size > 0 && !run.read(cells_address, records.data() + kConsoleRecordSize, cells_size)) {
    error = failed("ReadProcessMemory of the cells");
    return false;
  }
  return true;
}

}  // namespace platform
