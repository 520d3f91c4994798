/*
 * Declares the segment library's version query, with four string out-pointers.
 */
#pragma once

const char* SegmentGetVersion(const char** major, const char** minor, const char** build, const char** name);
