# bash completion for tesserak, ico2tes, tes2png, png2tes and tes2ico. The
# same file is installed under each program's name, so that bash-completion
# finds it for whichever is completed first; it completes all five.

# Whether an argument before the current one is "--", after which every
# argument is a file name.
_tesserak_after_dashes()
{
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && return 0
    done
    return 1
}

# A program's one file, of extension $1, or its options --help and --version
# (the callers' cur, words and cword).
_tesserak_file_or_help()
{
    if [[ $cur == -* ]] && ! _tesserak_after_dashes; then
        COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        return
    fi
    _filedir "$1"
}

# The editor: one icon file.
_tesserak()
{
    local cur prev words cword
    _init_completion || return
    _tesserak_file_or_help tes
} &&
    complete -F _tesserak tesserak

# The converter: a Windows icon file, then an image number to type.
_ico2tes()
{
    local cur prev words cword
    _init_completion || return
    ((cword == 1)) && _tesserak_file_or_help ico
} &&
    complete -F _ico2tes ico2tes

# tes2png, png2tes and tes2ico: their options, their values where there is
# something to choose, and their input files (a folder after -o).
_tesserak_tool()
{
    local cur prev words cword split
    _init_completion -s || return

    local common='--output-dir --force --quiet --help --version'
    local options inputs
    case ${words[0]##*/} in
        tes2png)
            options='--scale --size --transparent --area'
            inputs=tes
            ;;
        png2tes)
            options='--index --back --scale --fit --dither'
            inputs='@(png|ico)'
            ;;
        tes2ico)
            options='--area --sizes --classic'
            inputs=tes
            ;;
    esac

    if ! _tesserak_after_dashes; then
        case $prev in
            -o | --output-dir)
                _filedir -d
                return
                ;;
            --back)
                COMPREPLY=($(compgen -W '{0..15}' -- "$cur"))
                return
                ;;
            --area)
                COMPREPLY=($(compgen -W '40x40 32x32 24x24 16x16' -- "$cur"))
                return
                ;;
            --sizes)
                COMPREPLY=($(compgen -W '16,24,32,48,256 16,32,48,256 256' -- "$cur"))
                return
                ;;
            --scale | --size | -s | --index | -h | --help | -V | --version)
                return
                ;;
        esac
        $split && return
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options $common" -- "$cur"))
            [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
            return
        fi
    fi
    _filedir "$inputs"
} &&
    complete -F _tesserak_tool tes2png png2tes tes2ico

# ex: filetype=sh
