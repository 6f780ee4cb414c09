#pragma once

// Every action kind of the engine.
#include "Action.h"
#include "ActionManager.h"
#include "EaseActions.h"
#include "InstantActions.h"
#include "IntervalActions.h"
