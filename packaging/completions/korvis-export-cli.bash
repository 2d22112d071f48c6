# bash completion for korvis-export-cli

_korvis_export_cli()
{
    local cur prev words cword
    _init_completion -s || return

    local commands='scan export bundle send rules explain samples demo-db backups demo-backup try'
    local command='' word
    for word in "${words[@]:1:cword-1}"; do
        if [[ " $commands " == *" $word "* ]]; then
            command=$word
            break
        fi
    done

    case $prev in
        --db | --out)
            _filedir
            return
            ;;
        --config)
            _filedir -d
            return
            ;;
        --password-file)
            _filedir
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return
            ;;
        --backup)
            # The path is optional: alone, --backup means the standard backup folders, and a
            # command may follow it at once.
            if [[ $cur != -* ]]; then
                _filedir -d
                [[ $command ]] || COMPREPLY+=($(compgen -W "$commands" -- "$cur"))
                return
            fi
            ;;
        --device | --sender | --text | --from | --to | --exclude | --listen | --rows | --seed \
            | --bank | --pattern | --type)
            return
            ;;
    esac

    $split && return

    if [[ $cur == -* ]]; then
        local options='--db --demo --backup --device --password-file --incomplete --config
            --help --help-all --version'
        case $command in
            scan) options+=' --json' ;;
            export) options+=' --out --from --to --exclude' ;;
            bundle) options+=' --out --from --to --exclude' ;;
            send) options+=' --from --to --exclude --listen' ;;
            explain) options+=' --sender --text' ;;
            demo-db) options+=' --out --rows --seed' ;;
            backups) options+=' --json' ;;
            demo-backup) options+=' --out' ;;
            try) options+=' --bank --pattern --type --before --json' ;;
            '') options+=' --json --out --from --to --exclude --listen --sender --text --rows
                --seed --bank --pattern --type --before' ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        '') COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        samples) _filedir json ;;
        backups) _filedir -d ;;
    esac
} &&
    complete -F _korvis_export_cli korvis-export-cli

# ex: filetype=sh
