#pragma once

// Reading descriptor texts from UTF-8 bytes, as files are read, beside
// RapidJSON on the same bytes; workloads for the JSON benchmark's paired
// comparison (see Utf8ReadWorkloads.cpp).

#include <cstdint>
#include <functional>
#include <string>

// One pass over the workload's inputs: "utf8", "read-utf8" or "descriptor"
// for ours, with "-rapidjson" for the peer's; empty for any other name.
std::function<void()> MakeUtf8ReadPass(const std::string& What);
// The UTF-8 bytes one pass of the workload reads; 0 for a name not known.
int64_t Utf8ReadPassBytes(const std::string& What);
// Checks that both sides read every input (and that ours reads every plugin
// descriptor as a record); false after saying why.
bool VerifyUtf8ReadInputs();
