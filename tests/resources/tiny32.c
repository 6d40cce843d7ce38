/* A 32-bit program without a C library, to prove that 32-bit ELF files keep running with resources. */
static const char message[] = "tiny32 ran\n";

void _start(void) {
    __asm__ volatile("int $0x80" : : "a"(4), "b"(1), "c"(message), "d"(sizeof message - 1) : "memory");
    __asm__ volatile("int $0x80" : : "a"(1), "b"(0));
    for (;;) {
    }
}
