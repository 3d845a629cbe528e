// Root class of the framework: strings, lists, drawing objects and windows
// derive from it so that any of them can be deleted through a CObject*.
#pragma once

class CObject
{
public:
    virtual ~CObject();
};
