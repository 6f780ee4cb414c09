/*
 * Creates an autoreleased AblSpikeWall; its constructor is protected, so create is the way in.
 */
#include "battle/model/AblSpikeWall.h"

AblSpikeWall* AblSpikeWall::create() { return createAbility<AblSpikeWall>(); }
