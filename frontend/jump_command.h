// j: the universe jumped far ahead through the quadtree engine, with its
// progress in the input window and X to halt it.
#pragma once

#include <cstdint>

// Asks how many generations, incorporates a floating pattern, jumps, and
// redraws. An empty reply or Escape abandons the question; a reply that is
// not a count is reported and changes nothing.
void jump_ahead();

// The count a reply to the question names: false unless it is one number
// from 0 to largest_jump.
bool read_jump_reply(const char* reply, uint64_t* count);

// What the input window shows while a jump runs.
void format_jump_progress(char* text, uint64_t done, uint64_t count);
