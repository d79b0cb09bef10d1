// The looping-buffer sound back end, chosen with KorvaSoundUseDirectSound.
#pragma once

#include "sound/backend.h"

namespace korva::sound {

const BackEnd* DirectSoundBackEnd();
// The 75 ms service thread; tests on the virtual clock turn it off and call Service.
void SetServiceThread(bool enabled);

} // namespace korva::sound
