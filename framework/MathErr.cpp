// The math-error hook the start-up code installs. The runtime's own version
// reports each error on stderr through fprintf; the framework programs do no
// floating-point math, so this one reports nothing and leaves the result and
// errno to the C runtime's default handling. Linked instead of the runtime's
// because the start-up code asks for _matherr before the runtime library is
// searched.
struct _exception;

extern "C" int __cdecl _matherr(struct _exception*)
{
    return 0;
}
