// Whether the universe or the load script holds work that was never saved,
// and the question asked before a command throws such work away.
#pragma once

// Nothing counts as saved yet: an empty universe and script lose nothing.
void init_unsaved_work();

// The universe as it is now, and the load script, count as saved.
void mark_universe_saved();
void mark_script_saved();

// The universe holds live cells that differ from what was last saved (the
// rule included); the load script holds entries added since it was last
// saved.
bool universe_unsaved();
bool script_unsaved();

// True when nothing unsaved would be lost, or the user answered "yes" to
// "... not saved. <action>? (yes/no)"; Escape and any other answer are no.
bool may_lose_unsaved_work(const char* action);
