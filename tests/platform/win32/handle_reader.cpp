// Reads an inherited handle as Ghostscript for Windows reads its input:
// "-f%handle%NNNNNNNN", from where the handle's position is, in chunks with
// a pause after each, so that two readers are under way at once. Writes to
// standard error how many bytes it read, their FNV-1a hash, and when it
// began and ended (GetTickCount64, which every process shares).
//   handle_reader.exe -f%handle%NNNNNNNN PAUSE_MS
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  constexpr const char kPrefix[] = "-f%handle%";
  if (argc != 3 || std::strncmp(argv[1], kPrefix, sizeof kPrefix - 1) != 0) return 2;
  const HANDLE input = reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::strtoul(argv[1] + sizeof kPrefix - 1, nullptr, 16)));
  const DWORD pause_ms = static_cast<DWORD>(std::atoi(argv[2]));
  const ULONGLONG began = GetTickCount64();
  std::uint64_t bytes = 0;
  std::uint64_t hash = 14695981039346656037ull;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    for (DWORD i = 0; i < read; ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    bytes += read;
    Sleep(pause_ms);
  }
  std::fprintf(stderr, "%llu %016llx %llu %llu\n", static_cast<unsigned long long>(bytes),
               static_cast<unsigned long long>(hash), static_cast<unsigned long long>(began),
               static_cast<unsigned long long>(GetTickCount64()));
  return 0;
}
