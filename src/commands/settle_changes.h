// Before a command changes slots: a change that an earlier command or run left
// pending is settled, and the ring read again from disk when that changed it.
#pragma once

// Resolves a change that an earlier command or run left pending. When one was
// carried out, the files may lie otherwise than the ring shows: the settings,
// skin layers, slot table, faces and tooltips are read again from disk, as a
// start reads them, and the ring is rebuilt. True when a command may go on:
// nothing is pending, and the slots still mean what the user saw when choosing
// it; false while a change stays pending or when the ring changed.
bool settleChanges();
