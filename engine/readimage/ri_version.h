/*
 * Declares the query for this module's version strings, returned through pointers.
 */
#pragma once

const char* RiGetVersion(const char** major, const char** minor, const char** build, const char** name);
