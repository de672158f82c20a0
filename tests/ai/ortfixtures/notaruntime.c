/* A loadable library without the runtime's entry point, standing in for a wrong file named like
   the runtime (and for a provider library without a provider's entry points). */
__attribute__((visibility("default"))) int tovel_fixture_not_a_runtime(void)
{
    return 1;
}
