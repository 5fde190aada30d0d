#pragma once

// CORE_API marks what libCore exports: the classes, functions and globals of
// its public headers that the other libraries, the programs, the tests and
// the hosts call. The library is built with hidden visibility, so everything
// else stays inside it.
#define CORE_API __attribute__((visibility("default")))
