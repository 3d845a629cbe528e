/*
 * Gives the root's virtual destructor its body, run last when a derived object is destroyed.
 */
#include "framework/Object.h"

CObject::~CObject()
{
}
