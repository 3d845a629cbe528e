/*
 * Hands a given pen to the base class, which deletes it while m_owned is 1.
 */
#include "framework/Pen.h"

CPen::CPen() {}

CPen::CPen(HPEN pen) { m_handle = pen; }

CPen::~CPen() {}
