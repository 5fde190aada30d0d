#pragma once

// PROJECTS_API marks what libProjects exports: the manager interfaces, the
// descriptor records and what hosts and tools call. The library is built with
// hidden visibility, so everything else stays inside it.
#define PROJECTS_API __attribute__((visibility("default")))
