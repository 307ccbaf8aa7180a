#pragma once

// Memory the program frees is kept by the C library for later allocations (glibc keeps it in the arenas of the
// threads that allocated it, the workers' included). After the largest reads are let go (a project screen of a
// million surveys closing), it is handed back to the system, so the process shrinks back to what it holds.
namespace FreedMemory {

// Gives back what is free now; nothing to do where the C library has no such call (on Windows its heap gives
// large blocks back by itself).
void giveBackToSystem();

// The same on a worker thread, once the window's current work is done (the objects being deleted are gone).
void giveBackSoon();

} // namespace FreedMemory
