#pragma once

// Descriptor texts to and from UTF-8 bytes, as files are read and saved, and
// read from those bytes into documents and records, beside RapidJSON on the
// same input; workloads for the JSON benchmark's paired comparison (see
// Utf8Workloads.cpp).

#include <cstdint>
#include <functional>
#include <string>

// One pass over the workload's inputs: "utf8", "to-utf8", "read-utf8" or
// "descriptor" for ours, with "-rapidjson" for the peer's; empty for any
// other name.
std::function<void()> MakeUtf8Pass(const std::string& What);
// The UTF-8 bytes one pass of the workload reads or makes; 0 for a name not known.
int64_t Utf8PassBytes(const std::string& What);
// Checks that both sides convert and read every input, and that most plugin
// descriptors read as whole records; false after saying why.
bool VerifyUtf8Inputs();
// What the workloads read, for the summary.
std::string DescribeUtf8Inputs();
