#include "library/library_seams.h"

namespace orv {
namespace {

// One instance of each table for the process; made before main, so the seam map lists them all.
LibraryRemoteServices gLibraryRemote;
LibrarySequencerServices gLibrarySequencer;
LibraryKeyPatchServices gLibraryKeyPatch;
LibraryHudServices gLibraryHud;

}  // namespace

LibraryRemoteServices& LibraryRemote() { return gLibraryRemote; }
LibrarySequencerServices& LibrarySequencer() { return gLibrarySequencer; }
LibraryKeyPatchServices& LibraryKeyPatch() { return gLibraryKeyPatch; }
LibraryHudServices& LibraryHud() { return gLibraryHud; }

}  // namespace orv
