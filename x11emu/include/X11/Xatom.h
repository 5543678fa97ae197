// The predefined atoms the program names, with the protocol's numbers.
#pragma once

#define XA_PRIMARY ((Atom)1)
#define XA_SECONDARY ((Atom)2)
#define XA_ATOM ((Atom)4)
#define XA_INTEGER ((Atom)19)
#define XA_STRING ((Atom)31)
#define XA_LAST_PREDEFINED ((Atom)68)
