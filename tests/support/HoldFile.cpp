// tst_holdfile FILE [read|none]: holds FILE open for reading until it is
// killed, as another program of the operator's does: a personnel program
// reading veri.txt lets others read it but not write (read, the default); a
// virus scanner checking a DLL may share nothing (none). Prints "held" once
// it holds the file. A Windows program: the Linux suites run it under Wine,
// where the sharing rules hold between Windows programs.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: tst_holdfile FILE [read|none]\n", stderr);
    return 2;
  }
  const DWORD share = argc == 3 && std::wcscmp(argv[2], L"none") == 0 ? 0 : FILE_SHARE_READ;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "tst_holdfile: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(INFINITE);
  CloseHandle(file);
  return 0;
}
