/* A small program that proves it still runs after resources were written into it. */
#include <stdio.h>

int main(void) {
    puts("tiny program ran");
    return 0;
}
