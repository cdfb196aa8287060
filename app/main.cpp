#include "klingelwerkmain.h"

int main(int argc, char** argv)
{
    return KlingelwerkMain::main(argc, argv);
}
