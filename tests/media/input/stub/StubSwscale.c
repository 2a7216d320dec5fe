/* A libswscale of the expected major version that lacks sws_scale: the
   loader must fill every other entry point and leave only that one empty. */
unsigned swscale_version(void) { return 6u << 16; }
void* sws_getContext(void) { return 0; }
void sws_freeContext(void* context) { (void)context; }
