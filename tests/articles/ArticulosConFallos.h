#pragma once
// The fault tables (saves and reads with the link broken) on the article
// database of the edit form's tests.
#include "tests/articles/test_frmeditart_base.h"
#include "tests/support/TablaLecturas.h"

using TablaConFallos = TablaConFallosEn<BaseArticulos>;
using TablaLecturas = TablaLecturasEn<BaseArticulos>;
