#pragma once

// The engine core in one include: nodes, layers, scenes, actions, the
// scheduler, touches, the director, transitions and the GL view.
#include "Actions.h"
#include "Callbacks.h"
#include "Color.h"
#include "Containers.h"
#include "Director.h"
#include "GLView.h"
#include "Geometry.h"
#include "Layer.h"
#include "Node.h"
#include "NodeRGBA.h"
#include "Platform.h"
#include "Ref.h"
#include "Renderer.h"
#include "Scene.h"
#include "Scheduler.h"
#include "Touch.h"
#include "TouchDispatcher.h"
#include "TransitionScene.h"
