/* The template the build benchmark copies when no viewer template is given. */
#include <stdio.h>

int main(void) {
    puts("bench template ran");
    return 0;
}
