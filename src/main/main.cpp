// Tarvik: desktop application for networked sound level meters.
#include "main/qlx_start_up.h"

int main(int argc, char **argv)
{
    return runApplication(argc, argv);
}
