import json,sys
d=json.load(open(sys.argv[2]))
aid=d.get('id') or '-'
print('A',aid,d.get('parent_id') or '-')
ps=d.get('provider_session') or '-'
if ps!='-': print('C',ps,aid)
md=d.get('metadata') or {}
pa=md.get('parent_agent_id') or '-'
if pa!='-': print('R',aid,pa)
pu=md.get('parent_session_uuid') or '-'
if ps!='-' and pu!='-': print('P',ps,pu)
