#pragma once

// JSON_API marks what libJson exports: the document model, the reader, the
// writer and the serializer. The library is built with hidden visibility, so
// everything else stays inside it.
#define JSON_API __attribute__((visibility("default")))
