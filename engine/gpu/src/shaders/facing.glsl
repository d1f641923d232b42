// Not built yet: the faces' facing tests are the frame drawing's; this text only joins the scene's.
bool faces_viewer(vec3 normal, vec3 towards) { return dot(normal, towards) >= 0.0; }
