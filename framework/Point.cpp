/*
 * Holds the destructor out of line; the coordinates need no cleanup.
 */
#include "framework/Point.h"

CPoint::~CPoint() {}
