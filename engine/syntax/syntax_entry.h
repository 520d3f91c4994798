#pragma once

// The syntax check as the engine hands it to the country modules (their callback slot).
int SyntaxCheckEntry(void* options, void* input, void* result);
