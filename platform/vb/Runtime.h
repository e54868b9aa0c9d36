#pragma once
// The whole language runtime in one include.
#include "platform/vb/Clock.h"
#include "platform/vb/Colors.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Format.h"
#include "platform/vb/Moneda.h"
#include "platform/vb/Regional.h"
#include "platform/vb/Strings.h"
