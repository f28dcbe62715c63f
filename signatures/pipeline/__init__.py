"""The signature pipeline behind signatures/regenerate.

`sources` is the table of where samples come from; `toolchains`, `chroot`,
`debian`, `installed`, `npm` and `upx` collect the samples of one kind of
source each, through the cache of `cache`; `sets` splits them into set A
and set B, `groups` gathers them under the names of their start-up code,
`derive` makes the lines with vexa-sigmake and `score` measures them.
`main` runs the steps.
"""
